import { Copy, Pencil, Search, Trash2 } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { confirmDialog } from '../../shared/ui/dialogs';
import {
  deleteHistoryRecord,
  duplicateHistoryRecord,
  listHistory,
  markHistoryRead,
  renameHistoryRecord,
} from '../history';
import { historyChipText, historyTimeLabel, historyTypeLabel } from '../history_labels';
import type { HistoryRow } from '../history_record';
import { useHistoryStore } from '../store';
import { StatusMark } from './StatusMark';
import './HistoryPage.css';

export const HISTORY_PAGE_LIMIT = 500;
// Rows are drawn a page at a time, the next page when the list's end scrolls
// into view: 500 rows at once would hold the screen's first paint.
export const ROWS_PER_PAGE = 60;
// A search reads every record's text in the store: it waits for a pause in typing.
const SEARCH_PAUSE_MS = 250;

interface HistoryPageProps {
  activeId: string;
  onOpen(record: HistoryRow): void;
  onDelete?(record: HistoryRow): void;
  onRecordsChange?(): void;
}

export function HistoryPage({ activeId, onOpen, onDelete, onRecordsChange }: HistoryPageProps) {
  const { t } = useTranslation();
  const [query, setQuery] = useState('');
  const version = useHistoryStore((state) => state.version);
  const [records, setRecords] = useState<HistoryRow[]>([]);
  const [shown, setShown] = useState(ROWS_PER_PAGE);
  const listEnd = useRef<HTMLLIElement>(null);
  const [editingId, setEditingId] = useState('');
  const [editText, setEditText] = useState('');
  const editInput = useRef<HTMLInputElement>(null);
  // The edit being committed or cancelled is ended at once, so a blur that
  // follows Enter or Escape finds nothing left to commit.
  const editingRef = useRef('');

  useEffect(() => {
    let current = true;
    const list = () => {
      void listHistory({ query, limit: HISTORY_PAGE_LIMIT }).then((answer) => {
        if (current) setRecords(answer);
      });
    };
    const timer = query.trim() ? setTimeout(list, SEARCH_PAUSE_MS) : undefined;
    if (!timer) list();
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [query, version]);

  useEffect(() => {
    const end = listEnd.current;
    if (!end || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setShown((count) => count + ROWS_PER_PAGE);
    });
    observer.observe(end);
    return () => observer.disconnect();
  }, [records, shown]);

  useEffect(() => {
    if (editingId) editInput.current?.focus();
  }, [editingId]);

  const refresh = () => {
    useHistoryStore.getState().historyChanged();
    onRecordsChange?.();
  };

  const open = (record: HistoryRow) => {
    void markHistoryRead(record.id);
    onOpen(record);
    refresh();
  };

  const endEdit = () => {
    editingRef.current = '';
    setEditingId('');
  };

  const startRename = (record: HistoryRow) => {
    editingRef.current = record.id;
    setEditingId(record.id);
    setEditText(record.title);
  };

  const commitRename = () => {
    const id = editingRef.current;
    const text = editInput.current?.value ?? editText;
    endEdit();
    if (id && text.trim()) void renameHistoryRecord(id, text).then(refresh);
  };

  const onEditKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') commitRename();
    if (event.key === 'Escape') endEdit();
  };

  const duplicate = (record: HistoryRow) => {
    void duplicateHistoryRecord(record.id).then(refresh);
  };

  const remove = (record: HistoryRow) => {
    if (!confirmDialog(t('historyDeleteConfirm'))) return;
    void deleteHistoryRecord(record.id).then(() => {
      onDelete?.(record);
      refresh();
    });
  };

  return (
    <section className="history-page">
      <h1 className="screen-title">{t('historyTitle')}</h1>
      <label className="search-field">
        <Search size={16} aria-hidden />
        <input
          type="search"
          value={query}
          placeholder={t('historySearchPlaceholder')}
          onChange={(event) => setQuery(event.target.value)}
        />
      </label>
      {records.length === 0 ? (
        <div className="empty-box">{query.trim() ? t('historyNoSearchResults') : t('historyEmpty')}</div>
      ) : (
        <ul className="history-list">
          {records.slice(0, shown).map((record) => {
            const active = record.id === activeId;
            return (
              <li key={record.id} className={active ? 'history-row active' : 'history-row'} data-id={record.id}>
                <button
                  type="button"
                  className={active ? 'type-chip active' : 'type-chip'}
                  title={historyTypeLabel(record.type)}
                  onClick={() => open(record)}
                >
                  {historyChipText(record.type)}
                </button>
                {editingId === record.id ? (
                  <input
                    ref={editInput}
                    className="rename-field"
                    value={editText}
                    aria-label={t('historyRename')}
                    onChange={(event) => setEditText(event.target.value)}
                    onKeyDown={onEditKey}
                    onBlur={commitRename}
                  />
                ) : (
                  <button type="button" className="row-title" title={record.title} onClick={() => open(record)}>
                    {record.title}
                  </button>
                )}
                <span className="row-time">{historyTimeLabel(record.updatedAt)}</span>
                <StatusMark record={record} />
                <span className="row-actions">
                  <button type="button" title={t('historyRename')} aria-label={t('historyRename')} onClick={() => startRename(record)}>
                    <Pencil size={14} aria-hidden />
                  </button>
                  <button
                    type="button"
                    title={t('historyDuplicate')}
                    aria-label={t('historyDuplicate')}
                    onClick={() => duplicate(record)}
                  >
                    <Copy size={14} aria-hidden />
                  </button>
                  <button type="button" title={t('historyDelete')} aria-label={t('historyDelete')} onClick={() => remove(record)}>
                    <Trash2 size={14} aria-hidden />
                  </button>
                </span>
              </li>
            );
          })}
          {shown < records.length && <li ref={listEnd} className="history-more" aria-hidden />}
        </ul>
      )}
    </section>
  );
}
