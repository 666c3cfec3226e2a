import i18next from 'i18next';
import { ArrowLeft, ArrowRight, Loader2 } from 'lucide-react';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toUserMessage } from '../../shared/errors/user_message';
import { alertDialog } from '../../shared/ui/dialogs';
import type { EditTarget } from './ai_edits';
import { generateCoverPreview } from './cover_preview';
import type { ImageView } from './entry_images';
import { followOutlineTask, generateStoryboards, isFollowedOutline } from './outline_tasks';
import { outlineHeaderSubtitle, outlineHeaderTitle } from './outline_header';
import { failedOutline } from '../workspace/outline_normalize';
import { isGenerating, useWorkflowStore } from '../workspace/store';
import { ArticleEditor } from './editors/ArticleEditor';
import { ContentVideoEditor } from './editors/ContentVideoEditor';
import { EditDialog, ImagePromptDialog } from './editors/EditDialogs';
import { EditorToolsContext, type EditorTools } from './editors/editor_tools';
import { ImagePostEditor } from './editors/ImagePostEditor';
import { nextStepAction, nextStepLabel, nextStepLocked } from './next_step';
import { ShortDramaStoryboardEditor, ShortDramaWorldEditor } from './editors/ShortDramaEditors';
import './OutlineEditorStep.css';

const store = () => useWorkflowStore.getState();

const STRANDED_TEXT = '大纲生成已中断。';
const RETRY_TEXT = '返回重新生成';
const STOP_TEXT = '停止生成';
const STOPPED_TEXT = '已停止生成';

function useKeySet(): [ReadonlySet<string>, (key: string, on: boolean) => void] {
  const [keys, setKeys] = useState<ReadonlySet<string>>(new Set());
  const mark = useCallback((key: string, on: boolean) => {
    setKeys((current) => {
      if (current.has(key) === on) return current;
      const next = new Set(current);
      if (on) next.add(key);
      else next.delete(key);
      return next;
    });
  }, []);
  return [keys, mark];
}

// Follows the web backend's outline task while the outline carries one.
function useOutlineTaskFollower(taskId: string | undefined, status: string | undefined, type: string | undefined) {
  useEffect(() => {
    const outline = store().outlineData;
    if (!taskId || !isFollowedOutline(outline)) return;
    return followOutlineTask(taskId);
  }, [taskId, status, type]);
}

// Step 2 of the studio: the outline as cards the user edits before media are made.
export default function OutlineEditorStep() {
  const { t } = useTranslation();
  const outline = useWorkflowStore((state) => state.outlineData);
  const contentType = useWorkflowStore((state) => state.contentType);
  const subStep = useWorkflowStore((state) => state.shortDramaSubStep);
  const [generating, setGenerating] = useKeySet();
  const [failed, setFailed] = useKeySet();
  const [editTarget, setEditTarget] = useState<EditTarget | null>(null);
  const [promptIndex, setPromptIndex] = useState<number | null>(null);
  const [coverBusy, setCoverBusy] = useState(false);
  const [coverError, setCoverError] = useState('');
  const [showBrief, setShowBrief] = useState(false);
  const [storyboardBusy, setStoryboardBusy] = useState(false);
  useOutlineTaskFollower(outline?.outline_task_id, outline?.outline_status, outline?.type);
  const generationRunning = useWorkflowStore(isGenerating);

  const images = useMemo<ImageView>(() => ({ setGenerating, alert: alertDialog }), [setGenerating]);
  const drawCover = useCallback(() => {
    if (coverBusy) return;
    setFailed('coverPreview', false);
    void generateCoverPreview({
      setBusy: setCoverBusy,
      setError: setCoverError,
      alert: alertDialog,
      showPreview: () => setShowBrief(false),
    });
  }, [coverBusy, setFailed]);

  if (!outline) return null;
  const type = outline.type ?? contentType;
  const running = outline.outline_status === 'running';
  // Generating with no run of this session behind it and no web task to
  // follow: the run ended with the program. The user may stop it or go back
  // to step 1 and submit again.
  const stranded = running && !generationRunning && !outline.outline_task_id;
  const tools: EditorTools = {
    running,
    images,
    isGenerating: (key) => generating.has(key),
    hasFailed: (key) => failed.has(key),
    setFailed,
    openEditDialog: setEditTarget,
    openImagePromptDialog: setPromptIndex,
    cover: { busy: coverBusy, error: coverError, showBrief, setShowBrief, draw: drawCover },
  };
  const nextState = { type, subStep, running, storyboardBusy, coverBusy };
  const locked = nextStepLocked(nextState);
  const label = nextStepLabel(nextState);

  const retryStranded = () => {
    store().setOutlineData(null);
    store().setCurrentStep(1);
  };
  const back = () => {
    if (type === 'short_drama' && subStep === 2) store().setShortDramaSubStep(1);
    else store().setCurrentStep(1);
  };
  const next = async () => {
    const action = nextStepAction(nextState, outline);
    if (action === 'staleCover') alertDialog(i18next.t('coverStale'));
    if (action === 'results') store().setCurrentStep(3);
    if (action !== 'storyboards') return;
    setStoryboardBusy(true);
    try {
      await generateStoryboards();
    } catch (error) {
      console.error(error);
      alertDialog(toUserMessage(error, t('storyboardsFailed')));
    } finally {
      setStoryboardBusy(false);
    }
  };
  const promptScene = promptIndex === null ? undefined : outline.scenes?.[promptIndex];

  return (
    <EditorToolsContext.Provider value={tools}>
      <section className="outline-step">
        <header className="outline-head">
          <button type="button" className="outline-back" onClick={back}>
            <ArrowLeft size={16} aria-hidden />
            {t('prevStep')}
          </button>
          <div className="outline-head-text">
            <h1>{outlineHeaderTitle(type, subStep)}</h1>
            <p className={outline.outline_status === 'failed' ? 'outline-error' : ''}>
              {running && <Loader2 size={14} className="spin" aria-hidden />}
              {outlineHeaderSubtitle(type, subStep, outline)}
            </p>
            {stranded && (
              <p className="outline-stranded" role="status">
                {STRANDED_TEXT}
                <button type="button" onClick={retryStranded}>
                  {RETRY_TEXT}
                </button>
                <button type="button" onClick={() => store().setOutlineData(failedOutline(outline, STOPPED_TEXT))}>
                  {STOP_TEXT}
                </button>
              </p>
            )}
          </div>
          <button type="button" className="outline-next primary" disabled={locked} onClick={() => void next()}>
            {locked && <Loader2 size={14} className="spin" aria-hidden />}
            {'key' in label ? t(label.key) : label.text}
            {!locked && <ArrowRight size={16} aria-hidden />}
          </button>
        </header>
        {type === 'image' && <ImagePostEditor outline={outline} />}
        {type === 'content_video' && <ContentVideoEditor outline={outline} />}
        {type === 'short_drama' && subStep !== 2 && <ShortDramaWorldEditor outline={outline} />}
        {type === 'short_drama' && subStep === 2 && <ShortDramaStoryboardEditor outline={outline} />}
        {type === 'article' && <ArticleEditor outline={outline} />}
        {editTarget && <EditDialog target={editTarget} images={images} onClose={() => setEditTarget(null)} />}
        {promptIndex !== null && promptScene && (
          <ImagePromptDialog index={promptIndex} scene={promptScene} images={images} onClose={() => setPromptIndex(null)} />
        )}
      </section>
    </EditorToolsContext.Provider>
  );
}
