import { ArrowUp, Loader2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { ModelSelector, type PickerKind } from '../../generation/components/ModelSelector';
import { alertDialog } from '../../shared/ui/dialogs';
import type { InputFile } from '../../shared/workflow_snapshot';
import { linkAttachment } from './attachments';
import { initialFiles, isVideoType } from './input_files';
import { composerPieces } from './input_text';
import { claimWorkspace } from '../workspace/run_guard';
import { isGenerating, useWorkflowStore } from '../workspace/store';
import { AttachmentButtons } from '../workspace/AttachmentButtons';
import { Composer, type ComposerHandle } from './Composer';
import { InputOptions } from './InputOptions';
import './InputStep.css';

const PLACEHOLDER_KEYS = {
  content_video: 'contentVideoInputPlaceholder',
  short_drama: 'shortDramaInputPlaceholder',
  article: 'articleInputPlaceholder',
  poster: 'posterInputPlaceholder',
} as const;

// The submit path (outline generation, skills, page styles) is not needed
// at start; it loads when the user first types, or at the first submit.
const loadSubmitPath = () => import('./submit/outline_submit');

function storedFiles(): InputFile[] {
  const state = useWorkflowStore.getState();
  return initialFiles(state.inputFiles, state.inputImages, state.inputAudios);
}

// Step 1 of the studio: the prompt, its attachments, the options and the models.
export function InputStep() {
  const { t } = useTranslation();
  const contentType = useWorkflowStore((state) => state.contentType);
  const epoch = useWorkflowStore((state) => state.workspaceEpoch);
  const running = useWorkflowStore(isGenerating);
  const modelOverrides = useWorkflowStore((state) => state.modelOverrides);
  const setModelOverrides = useWorkflowStore((state) => state.setModelOverrides);
  const composer = useRef<ComposerHandle>(null);
  const [files, setFiles] = useState<InputFile[]>(storedFiles);
  // Uploads finish one after another; each adds to the files of that moment.
  const filesNow = useRef(files);
  const [text, setText] = useState(() => useWorkflowStore.getState().inputContent);
  // Text and chips of a stored prompt, as the composer shows them.
  const piecesOf = (stored: string, list: InputFile[]) =>
    composerPieces(stored, list, useWorkflowStore.getState().contentType, (key) => t(key));
  const showInput = (stored: string) => composer.current?.show(piecesOf(stored, filesNow.current), filesNow.current);
  const [initialPieces] = useState(() => piecesOf(text, files));
  const [busy, setBusy] = useState(false);
  // Set from the click until the submit path has rendered the step busy.
  const submitting = useRef(false);
  const shownEpoch = useRef(epoch);
  const videoType = isVideoType(contentType);
  const hasContent = text.trim() !== '' || files.length > 0;
  const working = busy || running;

  // Another creation, a hand-off or a restored record replaced the input.
  useEffect(() => {
    if (shownEpoch.current === epoch) return;
    shownEpoch.current = epoch;
    filesNow.current = storedFiles();
    setFiles(filesNow.current);
    showInput(useWorkflowStore.getState().inputContent);
    // Only when the workspace was replaced.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [epoch]);

  const addFile = (file: InputFile) => {
    const next = [...filesNow.current, file];
    filesNow.current = next;
    setFiles(next);
    useWorkflowStore.getState().setInputFiles(next);
    composer.current?.insertFile(file, next);
  };

  const uploadFiles = async (chosen: File[]) => {
    // An upload that finishes after the user opened another creation is not
    // attached to that one.
    const claim = claimWorkspace();
    const { uploadAttachment } = await import('./attachment_upload');
    for (const file of chosen) {
      const uploaded = await uploadAttachment(file, videoType, t('imageOnlyFileUnsupported'), alertDialog);
      if (uploaded && claim.holds()) addFile(uploaded);
    }
  };

  const addLink = (url: string): boolean => {
    const outcome = linkAttachment(url, videoType);
    if ('file' in outcome) {
      addFile(outcome.file);
      return true;
    }
    if (outcome.refused === 'kind') alertDialog(t('imageOnlyUrlUnsupported'));
    if (outcome.refused === 'scheme') alertDialog(t('linkNotWeb'));
    return false;
  };

  const submit = () => {
    if (working || submitting.current) return;
    submitting.current = true;
    const request = { text: (composer.current?.text() ?? '') || useWorkflowStore.getState().inputContent, files, contentType };
    const view = { showText: showInput, setBusy, alert: alertDialog };
    void loadSubmitPath()
      // Rendered at once, as in the click itself: a second click finds the step busy.
      .then(({ submitInput }) => flushSync(() => void submitInput(request, view)))
      .finally(() => {
        submitting.current = false;
      });
  };

  const kinds: PickerKind[] = videoType ? ['text', 'image', 'video'] : ['text', 'image'];
  const placeholderKey = PLACEHOLDER_KEYS[contentType as keyof typeof PLACEHOLDER_KEYS] ?? 'imageInputPlaceholder';

  return (
    <section className="input-step">
      <header className="input-head">
        <h1>{t('aiAssistant')}</h1>
        <p>{t('slogan2')}</p>
      </header>
      <div className="input-card">
        <Composer
          ref={composer}
          files={files}
          placeholder={t(placeholderKey)}
          initial={initialPieces}
          onTextChange={(typed) => {
            setText(typed);
            void loadSubmitPath();
          }}
          onSubmit={submit}
        />
        <div className="input-toolbar">
          <AttachmentButtons videoType={videoType} onFiles={(chosen) => void uploadFiles(chosen)} onLink={addLink} />
          <InputOptions contentType={contentType} />
          <button
            type="button"
            className="send-button"
            aria-label={t('posterSend')}
            title={t('posterSend')}
            disabled={!hasContent || working}
            onClick={submit}
          >
            {working ? <Loader2 size={18} className="spin" aria-hidden /> : <ArrowUp size={18} aria-hidden />}
          </button>
        </div>
      </div>
      <ModelSelector kinds={kinds} overrides={modelOverrides} onChange={setModelOverrides} className="input-models" />
    </section>
  );
}
