import { ExternalLink, Loader2, Sparkles } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { TrendCard, TrendItem } from '../../shared/bridge/commands/trends';
import { SafeLink } from '../../shared/ui/SafeLink';
import { formatCardTime, itemKey, itemUrl } from '../trend_view';

interface TrendCardViewProps {
  card: TrendCard;
  itemsInUse: ReadonlySet<string>;
  onPreview(item: TrendItem, url: string, sourceName: string): void;
  onUse(key: string, item: TrendItem, sourceName: string): void;
}

// One source's card: its items ranked, each with a preview, a link to the
// original and the hand-off into a new creation.
export function TrendCardView({ card, itemsInUse, onPreview, onUse }: TrendCardViewProps) {
  const { t } = useTranslation();
  const time = formatCardTime(card.updatedAt);
  return (
    <article className="trend-card">
      <header>
        <h2>{card.sourceName}</h2>
        <p className="trend-card-time">
          {time ? `${t('updatedAt')} ${time}` : t('notUpdated')}
          {card.stale && ` · ${t('staleData')}`}
        </p>
        {card.error && <span className="trend-source-error">{t('sourceError')}</span>}
      </header>
      <ol>
        {card.items.map((item, position) => {
          const key = itemKey(card, item, position);
          const url = itemUrl(item);
          const busy = itemsInUse.has(key);
          return (
            <li key={key} className="trend-item">
              <span className={position < 3 ? 'trend-rank top' : 'trend-rank'}>{item.rank || position + 1}</span>
              <div className="trend-item-body">
                {url ? (
                  <button type="button" className="trend-item-title" onClick={() => onPreview(item, url, card.sourceName)}>
                    {item.title}
                  </button>
                ) : (
                  <span className="trend-item-title">{item.title}</span>
                )}
                {item.summary && <p className="trend-item-summary">{item.summary}</p>}
                <div className="trend-item-actions">
                  <button type="button" disabled={busy} onClick={() => onUse(key, { ...item, url: url ?? '' }, card.sourceName)}>
                    {busy ? <Loader2 size={14} className="spin" aria-hidden /> : <Sparkles size={14} aria-hidden />}
                    {t('useAsInspiration')}
                  </button>
                  {url && (
                    <SafeLink href={url}>
                      <ExternalLink size={14} aria-hidden />
                      {t('openOriginal')}
                    </SafeLink>
                  )}
                </div>
              </div>
            </li>
          );
        })}
      </ol>
    </article>
  );
}
