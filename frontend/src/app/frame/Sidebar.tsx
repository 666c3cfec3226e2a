import { PanelLeftClose, PanelLeftOpen } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { HistoryRecord } from '../../library/history_record';
import { CREATION_ENTRIES, TOOL_ENTRIES, type FrameView, type NavEntry, type ToolView } from './navigation';
import { RecentList } from './RecentList';

interface SidebarProps {
  collapsed: boolean;
  view: FrameView | null;
  contentType: string;
  recordSelected: boolean;
  activeHistoryId: string;
  recentRecords: HistoryRecord[];
  onLogo(): void;
  onCreation(type: string): void;
  onTool(view: ToolView): void;
  onOpenRecord(record: HistoryRecord): void;
  onRecordMenu(record: HistoryRecord, x: number, y: number): void;
  onViewMore(): void;
  onToggleCollapsed(): void;
}

export function Sidebar(props: SidebarProps) {
  const { t } = useTranslation();
  const { collapsed, view } = props;

  const entry = <V extends string>(item: NavEntry<V>, active: boolean, onClick: () => void) => {
    const Icon = item.icon;
    const label = t(item.labelKey);
    return (
      <li key={item.value}>
        <button
          type="button"
          className={active ? 'nav-entry active' : 'nav-entry'}
          aria-current={active ? 'page' : undefined}
          title={collapsed ? label : undefined}
          data-entry={item.value}
          onClick={onClick}
        >
          <Icon size={18} aria-hidden />
          {!collapsed && <span>{label}</span>}
        </button>
      </li>
    );
  };

  return (
    <aside className={collapsed ? 'sidebar collapsed' : 'sidebar'}>
      <button type="button" className="logo-button" onClick={props.onLogo}>
        <img src="/logo.png" alt="" width={28} height={28} />
        {!collapsed && <span>{t('appTitle')}</span>}
      </button>
      <ul className="nav-group">
        {CREATION_ENTRIES.map((item) =>
          entry(
            item,
            view === null && !props.recordSelected && item.value === props.contentType,
            () => props.onCreation(item.value),
          ),
        )}
      </ul>
      {!collapsed && <div className="nav-heading">{t('toolsNav')}</div>}
      <ul className="nav-group">
        {TOOL_ENTRIES.map((item) => entry(item, view === item.value, () => props.onTool(item.value)))}
      </ul>
      {!collapsed && (
        <RecentList
          records={props.recentRecords}
          highlightedId={view === null ? props.activeHistoryId : ''}
          onOpen={props.onOpenRecord}
          onMenu={props.onRecordMenu}
          onViewMore={props.onViewMore}
        />
      )}
      <div className="sidebar-foot">
        {!collapsed && <span>展开收起</span>}
        <button
          type="button"
          className="collapse-button"
          title={collapsed ? t('expandNav') : t('collapseNav')}
          aria-label={collapsed ? t('expandNav') : t('collapseNav')}
          onClick={props.onToggleCollapsed}
        >
          {collapsed ? <PanelLeftOpen size={18} aria-hidden /> : <PanelLeftClose size={18} aria-hidden />}
        </button>
      </div>
    </aside>
  );
}
