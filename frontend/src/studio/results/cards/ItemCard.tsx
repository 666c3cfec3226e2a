import { Download, Image as ImageIcon, Loader2, MessageSquare, Pencil, RefreshCw, Square } from 'lucide-react';
import { memo, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useResultItem, useResults } from '../results_store';
import { formatElapsed, isStopped, SLOW_ITEM_MS, type MediaLoadFailure, type ResultItem } from '../run_items';
import { useClock } from '../use_clock';
import type { CardHandlers } from './card_handlers';

interface ItemCardProps {
  id: number;
  // The item's place in the list, where its item is looked up first.
  position: number;
  type: string;
  // The card's title and the alternative text of its media.
  label: string;
  // An image post's page: titled by its number, with this badge.
  badge?: string;
  // A page edit is under way: no other may start.
  pageBusy: boolean;
  // Stable for the item, so that the card keeps its props.
  handlers: CardHandlers;
  // The page's text can be edited, by hand or by the AI.
  pageTools: boolean;
  overlay?: ReactNode;
}

interface ItemViewProps {
  item: ResultItem;
  type: string;
  label: string;
  badge?: string;
  loaded: boolean;
  // The clock of the elapsed time, read only while the item generates.
  now: number;
  editLocked: boolean;
  onRegenerate(): void;
  onStop(): void;
  onDownload(): void;
  onLoaded(): void;
  onLoadFailed(failure: MediaLoadFailure): void;
  onEditPage?(): void;
  onAiModify?(): void;
  overlay?: ReactNode;
}

function ItemMedia({ item, type, label, loaded, onLoaded, onLoadFailed }: Pick<ItemViewProps, 'item' | 'type' | 'label' | 'loaded' | 'onLoaded' | 'onLoadFailed'>) {
  if (!item.url || (item.status !== 'completed' && item.status !== 'generating')) return null;
  const hidden = item.status === 'completed' && !loaded;
  const className = `result-media${hidden ? ' result-media-hidden' : ''}`;
  if (type === 'image') {
    return <img className={className} src={item.url} alt={label} onLoad={onLoaded} onError={() => onLoadFailed('itemImageLoadFailed')} />;
  }
  return (
    <video
      className={className}
      src={item.url}
      aria-label={label}
      controls
      autoPlay
      loop
      muted
      playsInline
      onLoadedData={onLoaded}
      onError={() => onLoadFailed('itemVideoLoadFailed')}
    />
  );
}

function ItemState({ item, type, loaded, now, onStop }: Pick<ItemViewProps, 'item' | 'type' | 'loaded' | 'now' | 'onStop'>) {
  const { t } = useTranslation();
  if (item.status === 'pending') {
    return (
      <div className="result-state">
        <ImageIcon size={28} aria-hidden />
        <span>等待生成...</span>
      </div>
    );
  }
  if (isStopped(item)) {
    return (
      <div className="result-state">
        <strong>已停止</strong>
        <span>{item.error}</span>
      </div>
    );
  }
  if (item.status === 'failed') {
    return (
      <div className="result-state result-failed" role="alert">
        <strong>{t('itemFailed')}</strong>
        <span>{item.error || t('itemRetryHint')}</span>
      </div>
    );
  }
  if (item.status === 'completed' && loaded) return null;
  const elapsed = Math.max(0, now - (item.startedAt ?? now));
  const slowImage = item.status === 'generating' && type === 'image' && elapsed > SLOW_ITEM_MS;
  return (
    <div className="result-state result-busy">
      <Loader2 size={28} className="spin" aria-hidden />
      <span>{item.status === 'completed' ? '正在加载成片...' : 'AI 努力绘制中...'}</span>
      {item.status === 'generating' && (
        <span className={slowImage ? 'result-slow' : ''}>
          已运行 {formatElapsed(elapsed)}
          {slowImage && '，可停止此张'}
        </span>
      )}
      {slowImage && (
        <button type="button" onClick={onStop}>
          停止此张
        </button>
      )}
    </div>
  );
}

// Memoised, and reading its own item from the run's store: a card is drawn
// again only when its item, its media's loading or its clock changes, not on
// every other item's update.
export const ItemCard = memo(function ItemCard({ id, position, handlers, pageTools, pageBusy, ...shown }: ItemCardProps) {
  const item = useResultItem(id, position);
  const loaded = useResults((state) => state.loaded.has(id));
  const generating = item?.status === 'generating';
  const now = useClock(generating);
  if (!item) return null;
  return (
    <ItemView
      {...shown}
      {...handlers}
      item={item}
      loaded={loaded}
      now={generating ? now : 0}
      editLocked={generating || pageBusy}
      onEditPage={pageTools ? handlers.onEditPage : undefined}
      onAiModify={pageTools ? handlers.onAiModify : undefined}
    />
  );
});

function ItemView(props: ItemViewProps) {
  const { item, now, editLocked } = props;
  const busy = item.status === 'pending' || item.status === 'generating';
  const slow = item.status === 'generating' && now - (item.startedAt ?? now) > SLOW_ITEM_MS;
  return (
    <li className="result-card" data-testid={`result-${item.id}`} data-status={item.status}>
      <header className="result-card-head">
        <span className="result-card-title">
          {props.badge === undefined ? (
            props.label
          ) : (
            <>
              P{item.id + 1} <span className="result-badge">{props.badge}</span>
            </>
          )}
        </span>
        <span className="result-card-tools">
          {props.onAiModify && (
            <button type="button" title="AI 对话修改" disabled={editLocked} onClick={props.onAiModify}>
              <MessageSquare size={15} aria-hidden />
            </button>
          )}
          {props.onEditPage && (
            <button type="button" title="编辑当前卡片大纲" disabled={editLocked} onClick={props.onEditPage}>
              <Pencil size={15} aria-hidden />
            </button>
          )}
          {slow && (
            <button type="button" title="停止当前生成任务" onClick={props.onStop}>
              <Square size={15} aria-hidden />
            </button>
          )}
          <button type="button" title="重新生成此内容" disabled={busy} onClick={props.onRegenerate}>
            <RefreshCw size={15} aria-hidden />
          </button>
          <button type="button" title="下载内容" disabled={!(item.status === 'completed' && item.url)} onClick={props.onDownload}>
            <Download size={15} aria-hidden />
          </button>
        </span>
      </header>
      <div className="result-body">
        <ItemMedia {...props} />
        <ItemState {...props} />
        {props.overlay}
      </div>
    </li>
  );
}
