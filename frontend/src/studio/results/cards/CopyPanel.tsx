import { Loader2, RefreshCw } from 'lucide-react';
import type { ReactNode } from 'react';
import { codePoints, IMAGE_BODY_LIMIT, IMAGE_TITLE_LIMIT } from '../copy_text';
import { useResults, useResultsRun } from '../results_store';

interface CopyPanelProps {
  type: string;
  preview?: ReactNode;
}

// Grows the text area with its text. Reading its scroll height lays out
// only the text that changed; setting the height to `auto` first lays the
// whole step out again, twice a key, so that is done only when text went
// away and the area may shrink.
function fitHeight(element: HTMLTextAreaElement, shrink: boolean) {
  if (shrink) element.style.height = 'auto';
  const height = `${element.scrollHeight}px`;
  if (element.style.height !== height) element.style.height = height;
}

function fitOnMount(element: HTMLTextAreaElement | null) {
  if (element) fitHeight(element, true);
}

export function CopyPanel({ type, preview }: CopyPanelProps) {
  const run = useResultsRun();
  const title = useResults((state) => state.title);
  const content = useResults((state) => state.content);
  const copyRunning = useResults((state) => state.copyRunning);
  const copyError = useResults((state) => state.copyError);
  const image = type === 'image';
  return (
    <aside className="copy-panel">
      <header className="copy-panel-head">
        <h2>预览</h2>
        <button type="button" title="重新生成文案" onClick={() => void run.startCopywriting()}>
          <RefreshCw size={15} aria-hidden />
        </button>
      </header>
      {preview}
      <div className="copy-editors">
        {copyRunning && (
          <div className="copy-overlay">
            <Loader2 size={20} className="spin" aria-hidden />
            AI正在重新撰写配文...
          </div>
        )}
        {copyError && !copyRunning && (
          <p className="copy-error" role="alert">
            {copyError}
            <button type="button" onClick={() => void run.startCopywriting()}>
              <RefreshCw size={13} aria-hidden />
              重试
            </button>
          </p>
        )}
        <input
          className="copy-title"
          aria-label="标题"
          placeholder="在此输入标题..."
          value={title}
          maxLength={image ? IMAGE_TITLE_LIMIT : undefined}
          onChange={(event) => run.setTitle(event.target.value)}
        />
        <textarea
          className="copy-content"
          aria-label="正文"
          placeholder="在此编辑内容..."
          style={{ minHeight: image ? 500 : 150 }}
          ref={fitOnMount}
          value={content}
          onChange={(event) => {
            run.setContent(event.target.value);
            fitHeight(event.target, event.target.value.length < content.length);
          }}
        />
        {image && (
          <p className="copy-counter">
            {codePoints(content)}/{IMAGE_BODY_LIMIT}
          </p>
        )}
      </div>
    </aside>
  );
}
