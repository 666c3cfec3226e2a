import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import type { HistoryRow } from '../../library/history_record';
import type { MenuAction } from './frame_actions';
import type { ContextMenuState } from '../frame_store';

interface RecordContextMenuProps {
  menu: ContextMenuState;
  onClose(): void;
  onAction(action: MenuAction, record: HistoryRow): void;
}

export function RecordContextMenu({ menu, onClose, onAction }: RecordContextMenuProps) {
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

  const item = (label: string, action: MenuAction, className = '') => (
    <button type="button" role="menuitem" className={className} onClick={() => onAction(action, menu.record)}>
      {label}
    </button>
  );

  return (
    <div ref={box} className="context-menu" role="menu" style={{ left: menu.x, top: menu.y }}>
      {item(t('historyRename'), 'rename')}
      {item(t('historyDuplicate'), 'duplicate')}
      {item(t('historyDelete'), 'delete', 'danger')}
    </div>
  );
}
