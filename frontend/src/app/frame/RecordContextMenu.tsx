import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import type { HistoryRecord } from '../../library/history_record';

export interface ContextMenuState {
  record: HistoryRecord;
  x: number;
  y: number;
}

interface RecordContextMenuProps {
  menu: ContextMenuState;
  onClose(): void;
  onRename(record: HistoryRecord): void;
  onDuplicate(record: HistoryRecord): void;
  onDelete(record: HistoryRecord): void;
}

export function RecordContextMenu({ menu, onClose, onRename, onDuplicate, onDelete }: RecordContextMenuProps) {
  const { t } = useTranslation();
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onPointer = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('pointerdown', onPointer);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer);
      document.removeEventListener('keydown', onKey);
    };
  }, [onClose]);

  const item = (label: string, action: (record: HistoryRecord) => void, className = '') => (
    <button
      type="button"
      role="menuitem"
      className={className}
      onClick={() => {
        onClose();
        action(menu.record);
      }}
    >
      {label}
    </button>
  );

  return (
    <div ref={box} className="context-menu" role="menu" style={{ left: menu.x, top: menu.y }}>
      {item(t('historyRename'), onRename)}
      {item(t('historyDuplicate'), onDuplicate)}
      {item(t('historyDelete'), onDelete, 'danger')}
    </div>
  );
}
