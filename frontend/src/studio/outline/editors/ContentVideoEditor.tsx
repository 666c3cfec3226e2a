import { GripVertical, Loader2, Minus, Plus, Sparkles, Trash2 } from 'lucide-react';
import { useState } from 'react';
import type { OutlineData, OutlineScene } from '../../../shared/workflow_snapshot';
import { editTargetFor, sceneCardText } from '../ai_edits';
import { entryImageKey } from '../entry_images';
import {
  formatClock,
  MAX_SCENE_SECONDS,
  MIN_SCENE_SECONDS,
  normalizeSceneText,
  sceneSpans,
  shownDuration,
  sourceImageRoleLabel,
  speakerName,
  voiceStyleCard,
} from '../scene_text';
import { entryIdentity } from '../../workspace/outline_items';
import { useWorkflowStore } from '../../workspace/store';
import { useEditorTools } from './editor_tools';
import { EntryImage } from './EntryImage';
import { setOutlineFields } from './outline_fields';
import { useCardDrag } from './use_card_drag';

const store = () => useWorkflowStore.getState();

const RUNNING_EMPTY_CARD = 'AI 正在建立整条视频的语气、节奏和视觉规则...\n\n会先确定发声人、镜头语言、字幕密度、音频用途，再拆成每一段分镜。';

function sceneGeneratingText(position: number): string {
  return [`AI 正在生成第 ${String(position + 1)} 段分镜...`, '', '正在拆解台词节奏、镜头运动、画面主体和可生成的视频动作。', '稍等一下，这里会自动变成可编辑的分镜卡片。'].join('\n');
}

// A text area edited freely and written back when it loses focus; a change
// of the stored text from elsewhere replaces the draft.
function useDraft(stored: string): [string, (text: string) => void] {
  const [draft, setDraft] = useState(stored);
  const [seen, setSeen] = useState(stored);
  if (seen !== stored) {
    setSeen(stored);
    setDraft(stored);
  }
  return [draft, setDraft];
}

function audioLine(outline: OutlineData, start: number, end: number): string {
  const hasAudio = (outline.sourceAudios ?? []).some((url) => typeof url === 'string' && url.trim() !== '');
  if (!hasAudio) return '未上传音频，生成时按台词内容合成声音';
  if (outline.sourceAudioRole === 'background') return '背景声音：作为全片氛围参考';
  return `参考人声 ${formatClock(start)}-${formatClock(end)}`;
}

function VoiceStyleCard({ outline }: { outline: OutlineData }) {
  const { running, openEditDialog } = useEditorTools();
  const stored = voiceStyleCard(outline);
  const [draft, setDraft] = useDraft(stored);
  const source = outline.sourceImages?.[0];
  return (
    <article className="outline-card style-card">
      <div className="outline-card-head">
        <span className="outline-badge">风格</span>
        <span className="card-tools">
          <button type="button" title="AI 修改风格" disabled={running} onClick={() => openEditDialog(editTargetFor('content_video_style', outline))}>
            <Sparkles size={14} aria-hidden />
          </button>
        </span>
      </div>
      {running && (outline.style_card ?? '').trim() === '' ? (
        <div className="outline-text">{RUNNING_EMPTY_CARD}</div>
      ) : (
        <textarea
          className="outline-text"
          aria-label="声音与风格"
          value={draft}
          readOnly={running}
          placeholder={running ? 'AI 正在整理视频基调...' : '描述发声人、语气态度、语速节奏、声音质感、背景声音...'}
          onChange={(event) => setDraft(event.target.value)}
          onBlur={() => setOutlineFields({ style_card: draft.trim() })}
        />
      )}
      {source && (
        <div className="source-image">
          <img src={source} alt="视频参考图" />
          <div>
            <strong>AI 已识别</strong> {sourceImageRoleLabel(outline)}
            {outline.sourceImageSummary && <p>{outline.sourceImageSummary}</p>}
            <p>后续分镜会自动沿用这个参考锚点</p>
          </div>
        </div>
      )}
    </article>
  );
}

interface SceneCardProps {
  outline: OutlineData;
  scene: OutlineScene;
  position: number;
  span: { start: number; end: number };
  drag: ReturnType<typeof useCardDrag>;
}

function SceneCard({ outline, scene, position, span, drag }: SceneCardProps) {
  const { running, isGenerating, openEditDialog } = useEditorTools();
  const busy = running || scene.outline_status === 'generating' || isGenerating(entryImageKey('storyboard', scene));
  const [draft, setDraft] = useDraft(sceneCardText(scene));
  const seconds = shownDuration(scene);
  const speaker = speakerName(scene, outline);
  const wide = outline.aspect_ratio === '16:9';
  const setDuration = (value: number) => store().updateOutlineItem(position, { duration: value }, 'scene');
  return (
    <li className={`outline-card scene-card${wide ? ' wide' : ''}${drag.over === position ? ' drop-target' : ''}`} aria-busy={busy} data-testid={`scene-${String(position + 1)}`} {...drag.dropProps(position)}>
      <div className="outline-card-head">
        <span className="drag-handle" title="拖拽调整顺序" {...drag.handleProps(position)}>
          <GripVertical size={14} aria-hidden />
        </span>
        <strong>O{position + 1}</strong>
        <span className="outline-badge">视频分镜</span>
        {busy && <Loader2 size={14} className="spin" aria-hidden />}
        <span className="card-tools">
          <button type="button" title="AI 对话改写" disabled={busy} onClick={() => openEditDialog(editTargetFor('storyboard', outline, position))}>
            <Sparkles size={14} aria-hidden />
          </button>
          <button type="button" title="删除" disabled={busy} onClick={() => store().removeOutlineItem(position, 'scene')}>
            <Trash2 size={14} aria-hidden />
          </button>
        </span>
      </div>
      <div className="scene-body">
        <EntryImage kind="storyboard" position={position} entry={scene} alt={`视频分镜 ${String(position + 1)}`} downloadName={`视频分镜_${String(position + 1)}.jpg`} promptEdit />
        <div className="scene-text">
          {speaker && <div className="scene-speaker">角色：{speaker}</div>}
          {busy && draft === '' ? (
            <div className="outline-text">{sceneGeneratingText(position)}</div>
          ) : (
            <textarea
              className="outline-text"
              aria-label={`分镜 ${String(position + 1)} 文案`}
              value={draft}
              readOnly={busy}
              placeholder="这一段的台词字幕、动画过程或重点信息..."
              onChange={(event) => setDraft(event.target.value)}
              onBlur={() => store().updateOutlineItem(position, { content: normalizeSceneText(draft) }, 'scene')}
            />
          )}
          <div className="scene-audio">{audioLine(outline, span.start, span.end)}</div>
          <div className="scene-duration">
            时长
            <button type="button" aria-label="缩短" disabled={busy} onClick={() => setDuration(Math.max(MIN_SCENE_SECONDS, seconds - 1))}>
              <Minus size={12} aria-hidden />
            </button>
            <span>{seconds}s</span>
            <button type="button" aria-label="加长" disabled={busy} onClick={() => setDuration(Math.min(MAX_SCENE_SECONDS, seconds + 1))}>
              <Plus size={12} aria-hidden />
            </button>
          </div>
        </div>
      </div>
    </li>
  );
}

export function ContentVideoEditor({ outline }: { outline: OutlineData }) {
  const { running } = useEditorTools();
  const scenes = outline.scenes ?? [];
  const busyAt = (position: number) => running || scenes[position]?.outline_status === 'generating';
  const drag = useCardDrag({
    canDrag: (position) => !busyAt(position),
    canDrop: (position) => !busyAt(position),
    move: (from, to) => store().moveOutlineItem(from, to, 'scene'),
  });
  const spans = sceneSpans(scenes);
  return (
    <>
      <VoiceStyleCard outline={outline} />
      <ol className="outline-cards two-columns">
        {scenes.map((scene, position) => (
          <SceneCard key={entryIdentity(scene)} outline={outline} scene={scene} position={position} span={spans[position]} drag={drag} />
        ))}
      </ol>
      {/* The outline's answer replaces the scenes: none is edited while it generates. */}
      <button type="button" className="outline-add" disabled={running} onClick={() => store().addOutlineItem('scene')}>
        <Plus size={14} aria-hidden />
        添加视频分镜
      </button>
    </>
  );
}
