import { GripVertical, Plus, Sparkles, Trash2 } from 'lucide-react';
import type { OutlineData, OutlineChapter } from '../../../shared/workflow_snapshot';
import { editTargetFor, thumbnailOf } from '../ai_edits';
import { entryIdentity } from '../../workspace/outline_items';
import { useWorkflowStore } from '../../workspace/store';
import { displayStyleCard } from '../../style/style_card';
import { useEditorTools } from './editor_tools';
import { setOutlineFields } from './outline_fields';
import { useCardDrag } from './use_card_drag';

const store = () => useWorkflowStore.getState();

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function ChapterCard({ outline, chapter, position, drag }: { outline: OutlineData; chapter: OutlineChapter; position: number; drag: ReturnType<typeof useCardDrag> }) {
  const { running, openEditDialog } = useEditorTools();
  return (
    <li className={`outline-card${drag.over === position ? ' drop-target' : ''}`} data-testid={`chapter-${String(position + 1)}`} {...drag.handleProps(position)} {...drag.dropProps(position)}>
      <div className="outline-card-head">
        <GripVertical size={14} aria-hidden className="drag-handle" />
        <strong>C{position + 1}</strong>
        <span className="outline-badge">章节</span>
        <span className="card-tools">
          <button type="button" title="AI 修改章节" disabled={running} onClick={() => openEditDialog(editTargetFor('article_chapter', outline, position))}>
            <Sparkles size={14} aria-hidden />
          </button>
          <button type="button" title="删除" disabled={running} onClick={() => store().removeOutlineItem(position, 'chapter')}>
            <Trash2 size={14} aria-hidden />
          </button>
        </span>
      </div>
      <textarea
        className="outline-text"
        value={text(chapter.content)}
        disabled={running}
        placeholder="用普通话说明这一节要写什么、先讲什么、重点是什么..."
        onChange={(event) => store().updateOutlineItem(position, { content: event.target.value }, 'chapter')}
      />
    </li>
  );
}

export function ArticleEditor({ outline }: { outline: OutlineData }) {
  const { running, openEditDialog } = useEditorTools();
  const drag = useCardDrag({ canDrag: () => !running, canDrop: () => !running, move: (from, to) => store().moveOutlineItem(from, to, 'chapter') });
  const thumbnail = thumbnailOf(outline);
  const style = text(outline.style_card) || displayStyleCard(outline);
  return (
    <>
      <div className="outline-cards">
        <article className="outline-card">
          <div className="outline-card-head">
            <strong>配图风格</strong>
            <span className="card-tools">
              <button type="button" title="AI 修改配图风格" disabled={running} onClick={() => openEditDialog(editTargetFor('article_style', outline))}>
                <Sparkles size={14} aria-hidden />
              </button>
            </span>
          </div>
          <textarea
            className="outline-text"
            aria-label="配图风格"
            value={style}
            disabled={running}
            placeholder="在此描述缩略图和正文插图的整体风格、主题色板、视觉媒介、材质和配图规则..."
            onChange={(event) => setOutlineFields({ style_card: event.target.value })}
          />
        </article>
        <article className="outline-card">
          <div className="outline-card-head">
            <strong>缩略图</strong>
            <span className="card-tools">
              <button type="button" title="AI 修改缩略图描述" disabled={running} onClick={() => openEditDialog(editTargetFor('article_thumbnail', outline))}>
                <Sparkles size={14} aria-hidden />
              </button>
            </span>
          </div>
          <textarea
            className="outline-text"
            aria-label="缩略图"
            value={text(thumbnail.content) || text(thumbnail.visual_concept)}
            disabled={running}
            placeholder="描述这张缩略图想表达什么、画面主体是谁、构图和颜色是什么、哪些内容不要出现..."
            onChange={(event) =>
              setOutlineFields({ thumbnail_card: { ...thumbnailOf(store().outlineData ?? outline), content: event.target.value, visual_concept: event.target.value } })
            }
          />
        </article>
      </div>
      <ol className="outline-cards">
        {(outline.chapters ?? []).map((chapter, position) => (
          <ChapterCard key={entryIdentity(chapter)} outline={outline} chapter={chapter} position={position} drag={drag} />
        ))}
      </ol>
      <button type="button" className="outline-add" disabled={running} onClick={() => store().addOutlineItem('chapter')}>
        <Plus size={14} aria-hidden />
        添加章节
      </button>
    </>
  );
}
