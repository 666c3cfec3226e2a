import { Plus, Repeat, Trash2, Wand2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { OutlineData, OutlineScene, WorldEntry } from '../../../shared/workflow_snapshot';
import { editTargetFor } from '../ai_edits';
import { entryIdentity, switchWorldEntry } from '../../workspace/outline_items';
import { useWorkflowStore } from '../../workspace/store';
import { useEditorTools } from './editor_tools';
import { EntryImage } from './EntryImage';
import { lengthFooter, setOutlineFields } from './outline_fields';
import { useCardDrag } from './use_card_drag';

const store = () => useWorkflowStore.getState();

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function WorldCard({ outline, kind, entry, position }: { outline: OutlineData; kind: 'character' | 'environment'; entry: WorldEntry; position: number }) {
  const { t } = useTranslation();
  const { running, openEditDialog } = useEditorTools();
  const character = kind === 'character';
  const update = (patch: Record<string, unknown>) =>
    character ? store().updateCharacterItem(position, patch) : store().updateEnvironmentItem(position, patch);
  const name = text(entry.name);
  const description = text(entry.description);
  const switchKind = () => {
    const current = store().outlineData;
    if (current) store().setOutlineData(switchWorldEntry(current, kind, position));
  };
  return (
    <li className="outline-card world-card" data-testid={`${kind}-${String(position + 1)}`}>
      <div className="outline-card-head">
        <strong>
          {character ? 'C' : 'E'}
          {position + 1}
        </strong>
        <button type="button" className="outline-badge" title="点击切换类型" disabled={running} onClick={switchKind}>
          <Repeat size={12} aria-hidden />
          {t(character ? 'characters' : 'environments')}
        </button>
        <span className="card-tools">
          <button type="button" title="🪄 AI 微调" disabled={running} onClick={() => openEditDialog(editTargetFor(kind, outline, position))}>
            <Wand2 size={14} aria-hidden />
          </button>
          <button type="button" title="删除" disabled={running} onClick={() => store().removeOutlineItem(position, kind)}>
            <Trash2 size={14} aria-hidden />
          </button>
        </span>
      </div>
      <EntryImage kind={kind} position={position} entry={entry} alt={name} downloadName={`${name}.jpg`} />
      <input
        value={name}
        disabled={running}
        aria-label={t(character ? 'characterName' : 'envName')}
        placeholder={t(character ? 'characterName' : 'envName')}
        onChange={(event) => update({ name: event.target.value })}
      />
      <textarea
        className="outline-text"
        value={description}
        disabled={running}
        placeholder={t(character ? 'characterDesc' : 'envDesc')}
        onChange={(event) => update({ description: event.target.value })}
      />
      <div className="outline-card-foot">
        {name.length + description.length} {t('words')}
      </div>
    </li>
  );
}

// Sub-step 1 of a short drama: the script and its world.
export function ShortDramaWorldEditor({ outline }: { outline: OutlineData }) {
  const { t } = useTranslation();
  const { running } = useEditorTools();
  const script = text(outline.articleContent);
  return (
    <>
      <article className="outline-card style-card">
        <div className="outline-card-head">
          <strong>剧本</strong>
          <span className="outline-badge">大纲设定</span>
        </div>
        <textarea
          className="outline-text"
          aria-label="剧本"
          value={script}
          disabled={running}
          placeholder="在此输入 Markdown 格式的剧本设定..."
          onChange={(event) => setOutlineFields({ articleContent: event.target.value })}
        />
        <div className="outline-card-foot">{lengthFooter(script, running)}</div>
      </article>
      <ol className="outline-cards">
        {(outline.characters ?? []).map((entry, position) => (
          <WorldCard key={entryIdentity(entry)} outline={outline} kind="character" entry={entry} position={position} />
        ))}
        {(outline.environments ?? []).map((entry, position) => (
          <WorldCard key={entryIdentity(entry)} outline={outline} kind="environment" entry={entry} position={position} />
        ))}
      </ol>
      <div className="outline-add-row">
        <button type="button" className="outline-add" disabled={running} onClick={() => store().addOutlineItem('character')}>
          <Plus size={14} aria-hidden />
          {t('addCharacter')}
        </button>
        <button type="button" className="outline-add" disabled={running} onClick={() => store().addOutlineItem('environment')}>
          <Plus size={14} aria-hidden />
          {t('addEnvironment')}
        </button>
      </div>
    </>
  );
}

function StoryboardCard({ outline, scene, position, drag }: { outline: OutlineData; scene: OutlineScene; position: number; drag: ReturnType<typeof useCardDrag> }) {
  const { openEditDialog } = useEditorTools();
  const isCover = scene.type === 'cover';
  const content = text(scene.content);
  return (
    <li className={`outline-card${drag.over === position ? ' drop-target' : ''}`} data-testid={`storyboard-${String(position)}`} {...drag.handleProps(position)} {...drag.dropProps(position)}>
      <div className="outline-card-head">
        <strong>{isCover ? 'S0' : `S${String(position)}`}</strong>
        <span className="outline-badge">{isCover ? '总结/设定' : '分镜'}</span>
        <span className="card-tools">
          <button type="button" title="🪄 AI 微调" onClick={() => openEditDialog(editTargetFor('storyboard', outline, position))}>
            <Wand2 size={14} aria-hidden />
          </button>
          <button type="button" title="删除" onClick={() => store().removeOutlineItem(position, 'scene')}>
            <Trash2 size={14} aria-hidden />
          </button>
        </span>
      </div>
      {!isCover && <EntryImage kind="storyboard" position={position} entry={scene} alt={`分镜 ${String(position)}`} downloadName={`分镜_${String(position)}.jpg`} />}
      <textarea
        className="outline-text"
        value={content}
        placeholder="在此输入 Markdown 格式的分镜描述..."
        onChange={(event) => store().updateOutlineItem(position, { content: event.target.value }, 'scene')}
      />
      <div className="outline-card-foot">{content.length}字</div>
    </li>
  );
}

// Sub-step 2 of a short drama: its storyboards.
export function ShortDramaStoryboardEditor({ outline }: { outline: OutlineData }) {
  const drag = useCardDrag({ canDrag: () => true, canDrop: () => true, move: (from, to) => store().moveOutlineItem(from, to, 'scene') });
  return (
    <>
      <ol className="outline-cards">
        {(outline.scenes ?? []).map((scene, position) => (
          <StoryboardCard key={entryIdentity(scene)} outline={outline} scene={scene} position={position} drag={drag} />
        ))}
      </ol>
      <button type="button" className="outline-add" onClick={() => store().addOutlineItem('scene')}>
        <Plus size={14} aria-hidden />
        添加分镜
      </button>
    </>
  );
}
