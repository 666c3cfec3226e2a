import { AlertCircle, BookOpen, Check, CheckCircle2, Code, Copy, Loader2, Send, Smartphone } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { alertDialog } from '../../shared/ui/dialogs';
import { readStored } from '../../shared/storage';
import type { FinalContent } from '../../shared/workflow_snapshot';
import { useWorkflowStore } from '../workspace/store';
import { publishFailureText } from './publish_answer';
import { PUBLISH_TEMPLATE_KEY, runPublish } from './publish_run';
import './PublishStep.css';

// Step 4: the user picks a platform, writes the cURL template of the
// automation that posts, and publishes. It works on the workflow store.

const PLATFORMS = [
  { id: 'xiaohongshu', nameKey: 'publishPlatformXhs', Icon: Smartphone, tone: 'is-red' },
  { id: 'wechat', nameKey: 'publishPlatformWechat', Icon: BookOpen, tone: 'is-green' },
] as const;

const TEMPLATE_PLACEHOLDER = [
  "curl -X POST 'https://your-automation.example/v1/workflows/run' \\",
  "--header 'Authorization: Bearer {api_key}' \\",
  "--header 'Content-Type: application/json' \\",
  "--data-raw '{",
  '  "inputs": {',
  '    "publishData": {{publish_data}}',
  '  },',
  '  "response_mode": "blocking",',
  '  "user": "Tessellarium"',
  "}'",
].join('\n');

const TOAST_MS = 3000;
const COPIED_MS = 2000;

type Toast = { type: 'success' | 'error'; message: string } | null;

interface PublishStepProps {
  // The local publishing service; the tests point it at their own server.
  serviceOrigin?: string;
}

const store = () => useWorkflowStore.getState();

export default function PublishStep({ serviceOrigin }: PublishStepProps) {
  const { t } = useTranslation();
  const finalContent = useWorkflowStore((state) => state.finalContent);
  const contentType = useWorkflowStore((state) => state.outlineData?.type ?? state.contentType);
  const [platform, setPlatform] = useState('');
  const [busy, setBusy] = useState(false);
  const [template, setTemplate] = useState(() => readStored(PUBLISH_TEMPLATE_KEY) ?? '');
  const [previewOpen, setPreviewOpen] = useState(false);
  const [copied, setCopied] = useState(false);
  const [toast, setToast] = useState<Toast>(null);

  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast(null), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const previewJson = JSON.stringify({ platform: platform || t('publishPickPlatform'), contentType, content: finalContent }, null, 2);

  const publish = async () => {
    if (!platform) return;
    if (!template.trim()) {
      alertDialog(t('publishTemplateMissing'));
      return;
    }
    setBusy(true);
    // Uploads take a while; when another creation is opened meanwhile, its
    // content must not take this one's public URLs.
    const epoch = store().workspaceEpoch;
    const onContentUpdated = (content: FinalContent) => {
      if (store().workspaceEpoch === epoch) store().setFinalContent(content);
    };
    try {
      const message = await runPublish({ platform, contentType, finalContent, template, serviceOrigin, onContentUpdated });
      setToast({ type: 'success', message });
    } catch (error) {
      console.error('Publish error:', error);
      setToast({ type: 'error', message: publishFailureText(error) });
    } finally {
      setBusy(false);
    }
  };

  const copyPreview = async () => {
    await navigator.clipboard.writeText(previewJson);
    setCopied(true);
  };

  return (
    <div className="publish-step">
      {toast && (
        <div role="status" className={`publish-toast is-${toast.type}`}>
          {toast.type === 'success' ? <CheckCircle2 size={17} aria-hidden /> : <AlertCircle size={17} aria-hidden />}
          {toast.message}
        </div>
      )}
      <header className="publish-header">
        <div>
          <h2>{t('publishTitle')}</h2>
          <p>{t('publishDesc')}</p>
        </div>
        <button type="button" onClick={() => store().setCurrentStep(1)}>
          {t('publishBackHome')}
        </button>
        <button type="button" onClick={() => store().setCurrentStep(3)}>
          {t('publishBack')}
        </button>
        <button type="button" className="primary" disabled={!platform || busy} onClick={() => void publish()}>
          {busy ? <Loader2 size={15} className="spin" aria-hidden /> : <Send size={15} aria-hidden />}
          {busy ? t('publishSending') : t('publishConfirm')}
        </button>
      </header>
      <section className="publish-card">
        <div className="publish-card-head">
          <h3>
            <Send size={17} aria-hidden />
            {t('publishPlatforms')}
          </h3>
          <button type="button" onClick={() => setPreviewOpen(true)}>
            <Code size={15} aria-hidden />
            {t('publishPreview')}
          </button>
        </div>
        <div className="publish-platforms" role="radiogroup" aria-label={t('publishPlatforms')}>
          {PLATFORMS.map(({ id, nameKey, Icon, tone }) => (
            <button key={id} type="button" role="radio" aria-checked={platform === id} className={platform === id ? 'is-chosen' : ''} onClick={() => setPlatform(id)}>
              <Icon size={22} className={tone} aria-hidden />
              {t(nameKey)}
            </button>
          ))}
        </div>
        <label>
          {t('publishTemplateLabel')}
          <textarea rows={8} wrap="off" spellCheck={false} value={template} placeholder={TEMPLATE_PLACEHOLDER} onChange={(event) => setTemplate(event.target.value)} />
        </label>
        <p className="publish-help">
          <strong>{t('publishVariables')}</strong> <code>{'{{publish_data}}'}</code> {t('publishVariablesWhole')}
          <code>{'{{platform}}'}</code>
          {t('publishListSeparator')}
          <code>{'{{contentType}}'}</code>
          {t('publishListSeparator')}
          <code>{'{{content}}'}</code>
          {t('publishVariablesFields')}
        </p>
      </section>
      {previewOpen && (
        <div className="publish-dialog-backdrop">
          <div role="dialog" aria-label={t('publishData')} className="publish-dialog">
            <header>
              <h3>
                <Code size={17} aria-hidden />
                {t('publishData')}
              </h3>
              <button type="button" aria-label={t('publishClose')} onClick={() => setPreviewOpen(false)}>✕</button>
            </header>
            <pre>{previewJson}</pre>
            <button type="button" onClick={() => void copyPreview()}>
              {copied ? <Check size={15} aria-hidden /> : <Copy size={15} aria-hidden />}
              {copied ? t('publishCopied') : t('publishCopyJson')}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
