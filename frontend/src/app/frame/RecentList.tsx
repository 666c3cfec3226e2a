import type { MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { StatusMark } from '../../library/components/StatusMark';
import { recentBadge } from '../../library/history_labels';
import type { HistoryRow } from '../../library/history_record';

interface RecentListProps {
  records: HistoryRow[];
  highlightedId: string;
  onOpen(record: HistoryRow): void;
  onMenu(record: HistoryRow, x: number, y: number): void;
  onViewMore(): void;
}

export function RecentList({ records, highlightedId, onOpen, onMenu, onViewMore }: RecentListProps) {
  const { t } = useTranslation();
  const openMenu = (record: HistoryRow) => (event: MouseEvent) => {
    event.preventDefault();
    onMenu(record, event.clientX, event.clientY);
  };
  return (
    <div className="recent">
      <div className="recent-head">
        <span>{t('recentHistory')}</span>
        {records.length > 0 && (
          <button type="button" className="link-button" onClick={onViewMore}>
            {t('viewMore')}
          </button>
        )}
      </div>
      {records.length === 0 ? (
        <p className="recent-empty">{t('historyEmptyShort')}</p>
      ) : (
        <ul className="recent-list">
          {records.map((record) => (
            <li key={record.id}>
              <button
                type="button"
                className={record.id === highlightedId ? 'recent-entry active' : 'recent-entry'}
                data-id={record.id}
                onClick={() => onOpen(record)}
                onContextMenu={openMenu(record)}
              >
                <span className="badge">{recentBadge(record.type)}</span>
                <span className="recent-title">{record.title}</span>
                <StatusMark record={record} withTooltips />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
