import { Download, Loader2, RefreshCw, Sparkles, Square, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { formatElapsed, SLOW_ITEM_MS, type ResultItem } from '../run_items';
import { canSavePrompt, PROMPT_STATUS_TEXT, promptStatus } from './article_illustrations';

interface IllustrationCardProps {
  number: number;
  marker: string;
  item: ResultItem | undefined;
  edited: string;
  saved: string;
  now: number;
  disabled: boolean;
  // An AI modification of the prompt runs.
  modifying: boolean;
  overlay: ReactNode;
  onModify(): void;
  onEdit(prompt: string): void;
  onSave(): void;
  onRegenerate(): void;
  onStop(): void;
  onDownload(): void;
  onDelete(): void;
  onLoadFailed(): void;
}

function Picture({ item, number, now, onLoadFailed }: Pick<IllustrationCardProps, 'item' | 'number' | 'now' | 'onLoadFailed'>) {
  const { t } = useTranslation();
  if (item?.status === 'completed' && item.url) {
    return <img src={item.url} alt={`正文插图 ${number}`} onError={onLoadFailed} />;
  }
  if (item?.status === 'generating') {
    const elapsed = Math.max(0, now - (item.startedAt ?? now));
    return (
      <div className="article-picture-state">
        <Loader2 size={22} className="spin" aria-hidden />
        <span>AI 绘制中</span>
        <span className={elapsed > SLOW_ITEM_MS ? 'result-slow' : ''}>{formatElapsed(elapsed)}</span>
      </div>
    );
  }
  if (item?.status === 'failed') return <div className="article-picture-state result-failed">{t('illustrationFailed')}</div>;
  return <div className="article-picture-state">等待生成</div>;
}

export function IllustrationCard(props: IllustrationCardProps) {
  const { number, marker, item, edited, saved, now, disabled } = props;
  const generating = item?.status === 'generating';
  const slow = generating && now - (item.startedAt ?? now) > SLOW_ITEM_MS;
  const pending = item?.status === 'pending';
  const status = promptStatus(edited, saved, pending);
  return (
    <figure className="article-block article-illustration" data-testid={`illustration-${number}`} data-status={item?.status ?? 'pending'}>
      <header className="article-block-tools">
        <strong>I{number}</strong>
        <span>{number === 0 ? '文章缩略图' : `正文插图 ${number}`}</span>
        <code>{marker}</code>
        <span className="article-tools-end">
          <button type="button" title="AI 修改提示词" aria-label="AI 修改提示词" disabled={generating || disabled || props.modifying} onClick={props.onModify}>
            <Sparkles size={14} aria-hidden />
          </button>
          <button type="button" title="按已保存提示词重新生成" aria-label="按已保存提示词重新生成" disabled={generating || disabled} onClick={props.onRegenerate}>
            <RefreshCw size={14} aria-hidden />
          </button>
          {slow && (
            <button type="button" title="停止当前生成任务" aria-label="停止当前生成任务" onClick={props.onStop}>
              <Square size={14} aria-hidden />
            </button>
          )}
          {item?.status === 'completed' && item.url && (
            <button type="button" title="下载正文插图" aria-label="下载正文插图" onClick={props.onDownload}>
              <Download size={14} aria-hidden />
            </button>
          )}
          <button type="button" title="删除这张正文插图" aria-label="删除这张正文插图" disabled={generating || disabled || props.modifying} onClick={props.onDelete}>
            <Trash2 size={14} aria-hidden />
          </button>
        </span>
      </header>
      <div className="article-picture">
        <Picture item={item} number={number} now={now} onLoadFailed={props.onLoadFailed} />
      </div>
      <textarea
        className="article-illustration-prompt"
        aria-label={`正文插图 ${number} 提示词`}
        placeholder="说明这张正文插图的用途、画面元素、构图关系、颜色和需要保留的短词..."
        value={edited}
        disabled={disabled}
        onChange={(event) => props.onEdit(event.target.value)}
      />
      {props.overlay}
      <footer className="article-illustration-footer">
        <span>{PROMPT_STATUS_TEXT[status]}</span>
        <button type="button" className="primary" disabled={disabled || !canSavePrompt(edited, status, generating)} onClick={props.onSave}>
          {pending ? '保存并生成' : '保存并重生成'}
        </button>
      </footer>
    </figure>
  );
}
