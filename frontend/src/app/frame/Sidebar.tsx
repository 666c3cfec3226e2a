import { PanelLeftClose, PanelLeftOpen } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useShallow } from 'zustand/react/shallow';
import { useWorkflowStore } from '../../studio/workspace/store';
import { goToFirstStep, openHistoryRecord, startNewCreation } from './frame_actions';
import { useFrame, useFrameStore } from '../frame_store';
import { CREATION_ENTRIES, TOOL_ENTRIES, type NavEntry } from './navigation';
import { RecentList } from './RecentList';
import { useRecentRecords } from '../start_up';

export function Sidebar() {
  const { t } = useTranslation();
  const frame = useFrameStore();
  const { collapsed, view, recordSelected, activeHistoryId } = useFrame(
    useShallow((state) => ({
      collapsed: state.navCollapsed,
      view: state.view,
      recordSelected: state.recordSelected,
      activeHistoryId: state.activeHistoryId,
    })),
  );
  const contentType = useWorkflowStore((state) => state.contentType);
  const recentRecords = useRecentRecords();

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
      <button type="button" className="logo-button" onClick={() => goToFirstStep(frame)}>
        <img src="/logo.png" alt="" width={28} height={28} />
        {!collapsed && <span>{t('appTitle')}</span>}
      </button>
      <ul className="nav-group">
        {CREATION_ENTRIES.map((item) =>
          entry(item, view === null && !recordSelected && item.value === contentType, () =>
            startNewCreation(frame, item.value),
          ),
        )}
      </ul>
      {!collapsed && <div className="nav-heading">{t('toolsNav')}</div>}
      <ul className="nav-group">
        {TOOL_ENTRIES.map((item) => entry(item, view === item.value, () => frame.setState({ view: item.value })))}
      </ul>
      {!collapsed && (
        <RecentList
          records={recentRecords}
          highlightedId={view === null ? activeHistoryId : ''}
          onOpen={(record) => openHistoryRecord(frame, record)}
          onMenu={(record, x, y) => frame.setState({ menu: { record, x, y } })}
          onViewMore={() => frame.setState({ view: 'history' })}
        />
      )}
      <div className="sidebar-foot">
        {!collapsed && <span>展开收起</span>}
        <button
          type="button"
          className="collapse-button"
          title={collapsed ? t('expandNav') : t('collapseNav')}
          aria-label={collapsed ? t('expandNav') : t('collapseNav')}
          onClick={() => frame.setState({ navCollapsed: !collapsed })}
        >
          {collapsed ? <PanelLeftOpen size={18} aria-hidden /> : <PanelLeftClose size={18} aria-hidden />}
        </button>
      </div>
    </aside>
  );
}
