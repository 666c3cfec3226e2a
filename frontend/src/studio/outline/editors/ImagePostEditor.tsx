import { AlertTriangle, CheckCircle2, Eye, GripVertical, ImagePlus, Loader2, Pencil, Plus, RefreshCw, Sparkles, Trash2 } from 'lucide-react';
import { useState } from 'react';
import type { OutlineData, OutlinePage } from '../../../shared/workflow_snapshot';
import { editTargetFor, type EditTarget } from '../ai_edits';
import { entryIdentity } from '../../workspace/outline_items';
import { useWorkflowStore } from '../../workspace/store';
import { isCoverPreviewCurrent, isCoverPreviewStale } from '../../style/cover_signature';
import { pageEditText } from '../../style/page_brief';
import { displayStyleCard } from '../../style/style_card';
import { useEditorTools } from './editor_tools';
import { InlineEditOverlay } from './InlineEditOverlay';
import { lengthFooter, setOutlineFields } from './outline_fields';
import { useCardDrag } from './use_card_drag';

const store = () => useWorkflowStore.getState();


function CoverPreview({ outline, page }: { outline: OutlineData; page: OutlinePage }) {
  const { cover, hasFailed, setFailed } = useEditorTools();
  const url = typeof page.image_url === 'string' ? page.image_url : '';
  return (
    <div className="cover-preview">
      {url && !hasFailed('coverPreview') && <img src={url} alt="P1 封面图" onError={() => setFailed('coverPreview', true)} />}
      {isCoverPreviewStale(outline) && <p className="cover-stale">当前风格或封面内容已变化，请重新生成。</p>}
      {cover.busy && (
        <p className="cover-drawing">
          <Loader2 size={14} className="spin" aria-hidden />
          AI 正在绘制封面...
        </p>
      )}
    </div>
  );
}

interface PageCardProps {
  outline: OutlineData;
  page: OutlinePage;
  position: number;
  overlay: EditTarget | null;
  setOverlay(target: EditTarget | null): void;
  drag: ReturnType<typeof useCardDrag>;
}

function PageCard({ outline, page, position, overlay, setOverlay, drag }: PageCardProps) {
  const { cover, hasFailed } = useEditorTools();
  const isCover = position === 0 && page.type === 'cover';
  const generating = page.outline_status === 'generating';
  // The brief being typed stays as typed: the shown brief is rewritten
  // (labels, markers, blank lines, ends trimmed) only when it came from
  // elsewhere, and the typed one is trimmed once the card is left.
  const [typed, setTyped] = useState<string | null>(null);
  const text = typed !== null && typed === page.content ? typed : pageEditText(page);
  const content = typeof page.content === 'string' ? page.content : text;
  const hasImage = typeof page.image_url === 'string' && page.image_url !== '';
  const overlayHere = overlay?.type === 'image_page' && overlay.index === position;
  const showPreview = isCover && hasImage && !cover.showBrief && !hasFailed('coverPreview') && !overlayHere;
  const classes = ['outline-card', 'page-card', drag.over === position ? 'drop-target' : '', drag.dragged === position ? 'dragging' : ''];
  return (
    <li className={classes.join(' ')} aria-busy={generating} data-testid={`page-${String(position + 1)}`} {...drag.handleProps(position)} {...drag.dropProps(position)}>
      <div className="outline-card-head">
        {!isCover && <GripVertical size={14} aria-hidden className="drag-handle" />}
        <strong>P{position + 1}</strong>
        <span className="outline-badge">{page.type === 'cover' ? '封面' : '内容'}</span>
        {generating && <Loader2 size={14} className="spin" aria-hidden />}
        {isCover && isCoverPreviewCurrent(outline) && <CheckCircle2 size={14} className="cover-current" aria-label="封面样张与当前设置一致" />}
        {isCover && isCoverPreviewStale(outline) && <AlertTriangle size={14} className="cover-stale-mark" aria-label="封面样张已过期" />}
        <span className="card-tools">
          {isCover && (
            <button type="button" title={hasImage ? '重新生成封面图' : '生成封面图'} disabled={generating || cover.busy} onClick={cover.draw}>
              {hasImage ? <RefreshCw size={14} aria-hidden /> : <ImagePlus size={14} aria-hidden />}
            </button>
          )}
          {isCover && hasImage && !cover.busy && (
            <button type="button" title={cover.showBrief ? '查看封面图' : '编辑封面大纲'} onClick={() => cover.setShowBrief(!cover.showBrief)}>
              {cover.showBrief ? <Eye size={14} aria-hidden /> : <Pencil size={14} aria-hidden />}
            </button>
          )}
          <button
            type="button"
            title="AI 对话修改"
            disabled={generating || overlay !== null}
            onClick={() => setOverlay(editTargetFor('image_page', outline, position))}
          >
            <Sparkles size={14} aria-hidden />
          </button>
          <button type="button" title="删除" disabled={isCover || generating} onClick={() => store().removeOutlineItem(position, 'page')}>
            <Trash2 size={14} aria-hidden />
          </button>
        </span>
      </div>
      {overlayHere ? (
        <InlineEditOverlay target={overlay} onClose={() => setOverlay(null)} />
      ) : showPreview || (isCover && cover.busy) ? (
        <CoverPreview outline={outline} page={page} />
      ) : (
        <textarea
          className="outline-text"
          value={text}
          disabled={generating}
          placeholder={generating ? 'AI 正在构思这张卡片...' : '在此输入 Markdown 格式的画面描述...'}
          onChange={(event) => {
            setTyped(event.target.value);
            store().updateOutlineItem(position, { content: event.target.value }, 'page');
          }}
          // Switching to another window is not leaving the card.
          onBlur={() => {
            if (typed === null || !document.hasFocus()) return;
            setTyped(null);
            if (typed === page.content && typed.trim() !== typed) store().updateOutlineItem(position, { content: typed.trim() }, 'page');
          }}
        />
      )}
      <div className="outline-card-foot">{isCover && cover.error ? <span className="outline-error">{cover.error}</span> : lengthFooter(content, generating)}</div>
    </li>
  );
}

export function ImagePostEditor({ outline }: { outline: OutlineData }) {
  const { running } = useEditorTools();
  const [overlay, setOverlay] = useState<EditTarget | null>(null);
  const pages = outline.pages ?? [];
  const isCoverCard = (position: number) => position === 0 && pages[0]?.type === 'cover';
  const drag = useCardDrag({
    canDrag: (position) => !isCoverCard(position) && pages[position]?.outline_status !== 'generating' && overlay === null,
    canDrop: (position) => !isCoverCard(position),
    move: (from, to) => {
      if (from > 0) store().moveOutlineItem(from, to, 'page');
    },
  });
  const styleCard = displayStyleCard(outline);
  return (
    <>
      <article className="outline-card style-card">
        <div className="outline-card-head">
          <span className="outline-badge">风格</span>
          <span className="card-tools">
            <button
              type="button"
              title="AI 修改整体风格"
              disabled={running || overlay !== null}
              onClick={() => setOverlay(editTargetFor('image_style', outline))}
            >
              <Sparkles size={14} aria-hidden />
            </button>
          </span>
        </div>
        {overlay?.type === 'image_style' ? (
          <InlineEditOverlay target={overlay} onClose={() => setOverlay(null)} />
        ) : (
          <textarea
            className="outline-text"
            aria-label="整体风格"
            value={styleCard}
            disabled={running}
            placeholder="在此描述整套图的整体风格、主题色板、字体气质和系列规则..."
            onChange={(event) => setOutlineFields({ style_card: event.target.value })}
          />
        )}
        <div className="outline-card-foot">{lengthFooter(styleCard, running)}</div>
      </article>
      <ol className="outline-cards">
        {pages.map((page, position) => (
          <PageCard key={entryIdentity(page)} outline={outline} page={page} position={position} overlay={overlay} setOverlay={setOverlay} drag={drag} />
        ))}
      </ol>
      <button type="button" className="outline-add" disabled={running} onClick={() => store().addOutlineItem('page')}>
        <Plus size={14} aria-hidden />
        添加页面
      </button>
    </>
  );
}
