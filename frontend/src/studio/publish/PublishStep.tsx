import { AlertCircle, BookOpen, Check, CheckCircle2, Code, Copy, Loader2, Send, Smartphone } from 'lucide-react';
import { useEffect, useState } from 'react';
import { alertDialog } from '../../shared/ui/dialogs';
import { readStored } from '../../shared/storage';
import type { FinalContent } from '../../shared/workflow_snapshot';
import { useWorkflowStore } from '../workspace/store';
import { publishFailureText } from './publish_answer';
import { PUBLISH_TEMPLATE_KEY, runPublish } from './publish_run';
import './PublishStep.css';

// Step 4: the user picks a platform, writes the cURL template of the
// automation that posts, and publishes. The screen's texts are Chinese in
// both languages. It works on the workflow store.

const PLATFORMS = [
  { id: 'xiaohongshu', name: '小红书', Icon: Smartphone, tone: 'is-red' },
  { id: 'wechat', name: '微信公众号', Icon: BookOpen, tone: 'is-green' },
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

  const previewJson = JSON.stringify({ platform: platform || '请先选择平台', contentType, content: finalContent }, null, 2);

  const publish = async () => {
    if (!platform) return;
    if (!template.trim()) {
      alertDialog('请输入发布接口配置 (cURL)');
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
          <h2>一键分发与发布</h2>
          <p>选择您要投放的平台，我们将把生成好的内容进行发布。</p>
        </div>
        <button type="button" onClick={() => store().setCurrentStep(1)}>
          返回首页
        </button>
        <button type="button" onClick={() => store().setCurrentStep(3)}>
          返回上一步
        </button>
        <button type="button" className="primary" disabled={!platform || busy} onClick={() => void publish()}>
          {busy ? <Loader2 size={15} className="spin" aria-hidden /> : <Send size={15} aria-hidden />}
          {busy ? '投递中...' : '确认发布'}
        </button>
      </header>
      <section className="publish-card">
        <div className="publish-card-head">
          <h3>
            <Send size={17} aria-hidden />
            投放目标平台
          </h3>
          <button type="button" onClick={() => setPreviewOpen(true)}>
            <Code size={15} aria-hidden />
            预览发布数据
          </button>
        </div>
        <div className="publish-platforms" role="radiogroup" aria-label="投放目标平台">
          {PLATFORMS.map(({ id, name, Icon, tone }) => (
            <button key={id} type="button" role="radio" aria-checked={platform === id} className={platform === id ? 'is-chosen' : ''} onClick={() => setPlatform(id)}>
              <Icon size={22} className={tone} aria-hidden />
              {name}
            </button>
          ))}
        </div>
        <label>
          发布接口配置 (cURL)
          <textarea rows={8} wrap="off" spellCheck={false} value={template} placeholder={TEMPLATE_PLACEHOLDER} onChange={(event) => setTemplate(event.target.value)} />
        </label>
        <p className="publish-help">
          cURL 模板是一条调用你的自动化发布服务的命令（通常从该服务的接口文档复制），发布时会把内容填入其中的变量后发送。
        </p>
        <p className="publish-help">
          <strong>可使用变量</strong> <code>{'{{publish_data}}'}</code> 作为整体数据publishData，也可使用<code>{'{{platform}}'}</code>、
          <code>{'{{contentType}}'}</code>、<code>{'{{content}}'}</code>对应数据中的platform、contentType、content字段
        </p>
      </section>
      {previewOpen && (
        <div className="publish-dialog-backdrop">
          <div role="dialog" aria-label="发布数据" className="publish-dialog">
            <header>
              <h3>
                <Code size={17} aria-hidden />
                发布数据
              </h3>
              <button type="button" aria-label="关闭" onClick={() => setPreviewOpen(false)}>✕</button>
            </header>
            <pre>{previewJson}</pre>
            <button type="button" onClick={() => void copyPreview()}>
              {copied ? <Check size={15} aria-hidden /> : <Copy size={15} aria-hidden />}
              {copied ? '已复制' : '复制 JSON'}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
