import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { getDeviceId } from '../bridge/request_helpers';
import { HistoryPage } from '../../library/components/HistoryPage';
import {
  deleteHistoryRecord,
  duplicateHistoryRecord,
  getActiveHistoryId,
  getLocalActiveHistoryId,
  listHistory,
  loadLocalHistory,
  markHistoryRead,
  renameHistoryRecord,
  setActiveHistoryId,
} from '../../library/history';
import type { HistoryRecord } from '../../library/history_record';
import { useWorkflowStore } from '../../studio/store';
import { blankSnapshot } from '../../studio/workflow_types';
import { SettingsScreen } from '../settings/SettingsScreen';
import { applyDark, initialDark, toggleDark } from '../settings/theme';
import { autoSaveWorkspace } from './auto_save';
import { confirmLeaveGeneration } from './generation_guard';
import { HISTORY_REQUEST_EVENT, RECENT_LIMIT, type FrameView, type ToolView } from './navigation';
import { RecordContextMenu, type ContextMenuState } from './RecordContextMenu';
import { Sidebar } from './Sidebar';
import { StudioArea } from './StudioArea';
import { useWorkspaceFields } from './use_workspace_fields';

interface HistoryRequestDetail {
  action?: string;
  id?: string;
}

// Finds the record the previous run left active, in the mirror or the store.
async function findRecord(id: string): Promise<HistoryRecord | null> {
  const local = loadLocalHistory().find((record) => record.id === id);
  if (local) return local;
  const listed = await listHistory({ limit: 500 });
  return listed.find((record) => record.id === id) ?? null;
}

export function App() {
  const { t } = useTranslation();
  const [view, setView] = useState<FrameView | null>(null);
  const [activeHistoryId, setActiveId] = useState(() => getLocalActiveHistoryId());
  const [recordSelected, setRecordSelected] = useState(false);
  const [historyVersion, setHistoryVersion] = useState(0);
  const [recentRecords, setRecentRecords] = useState<HistoryRecord[]>(() =>
    loadLocalHistory().slice(0, RECENT_LIMIT),
  );
  const [navCollapsed, setNavCollapsed] = useState(false);
  const [menu, setMenu] = useState<ContextMenuState | null>(null);
  const [dark, setDark] = useState(false);
  // The auto-save waits until the record left active by the previous run is
  // back in the workspace; a blank start must never overwrite it.
  const [ready, setReady] = useState(false);

  const contentType = useWorkflowStore((state) => state.contentType);
  const currentStep = useWorkflowStore((state) => state.currentStep);
  const workspaceFields = useWorkspaceFields();
  const bumpVersion = useCallback(() => setHistoryVersion((version) => version + 1), []);

  // Start-up: theme, device id, the active record, in this order.
  useEffect(() => {
    let mounted = true;
    const startDark = initialDark();
    applyDark(startDark);
    setDark(startDark);
    void getDeviceId();
    void (async () => {
      const storedId = await getActiveHistoryId();
      if (!mounted) return;
      const record = storedId ? await findRecord(storedId) : null;
      if (!mounted) return;
      if (record) {
        useWorkflowStore.getState().restoreWorkflow(record.snapshot);
        setActiveId(record.id);
        setRecordSelected(true);
      } else {
        setActiveId('');
        if (storedId) setActiveHistoryId('');
      }
      setReady(true);
    })();
    return () => {
      mounted = false;
    };
  }, []);

  // Recent list; only the latest answer is shown.
  useEffect(() => {
    let current = true;
    void listHistory({ limit: RECENT_LIMIT }).then((records) => {
      if (current) setRecentRecords(records.slice(0, RECENT_LIMIT));
    });
    return () => {
      current = false;
    };
  }, [historyVersion]);

  // History requests of the studio.
  useEffect(() => {
    const onRequest = (event: Event) => {
      const detail = ((event as CustomEvent<HistoryRequestDetail>).detail ?? {}) as HistoryRequestDetail;
      if (detail.id) {
        setActiveId(detail.id);
        setActiveHistoryId(detail.id);
      }
      bumpVersion();
      if (detail.action === 'select-recent') {
        setRecordSelected(true);
        if (view === 'history') setView(null);
      }
    };
    window.addEventListener(HISTORY_REQUEST_EVENT, onRequest);
    return () => window.removeEventListener(HISTORY_REQUEST_EVENT, onRequest);
  }, [view, bumpVersion]);

  // Auto-save: every change of the workspace, the view or the active record.
  useEffect(() => {
    if (!ready) return;
    try {
      const saved = autoSaveWorkspace(view !== null, activeHistoryId);
      if (!saved) return;
      if (saved.id !== activeHistoryId) setActiveId(saved.id);
      bumpVersion();
    } catch (error) {
      console.warn('Auto-save failed:', error);
    }
  }, [ready, view, activeHistoryId, ...workspaceFields]);

  const resetToBlank = (type: string) => {
    const store = useWorkflowStore.getState();
    setActiveId('');
    setActiveHistoryId('');
    setRecordSelected(false);
    store.restoreWorkflow(blankSnapshot(type, store.modelOverrides));
  };

  const startNewCreation = (type: string) => {
    if (view !== null && type === useWorkflowStore.getState().contentType) {
      setView(null);
      return;
    }
    if (!confirmLeaveGeneration()) return;
    useWorkflowStore.getState().cancelActiveGeneration();
    setView(null);
    resetToBlank(type);
  };

  const onLogo = () => {
    if (view !== null) {
      setView(null);
      return;
    }
    const store = useWorkflowStore.getState();
    if (store.currentStep === 1 && !store.activeGenerationCancel) return;
    if (!confirmLeaveGeneration()) return;
    store.cancelActiveGeneration();
    store.setCurrentStep(1);
  };

  const openHistoryRecord = (record: HistoryRecord) => {
    if (record.id !== activeHistoryId) {
      if (!confirmLeaveGeneration()) return;
      const store = useWorkflowStore.getState();
      store.cancelActiveGeneration();
      store.restoreWorkflow(record.snapshot);
      setActiveId(record.id);
      setActiveHistoryId(record.id);
    }
    void markHistoryRead(record.id);
    setRecordSelected(true);
    setView(null);
    bumpVersion();
  };

  // A generation still running for the deleted record is stopped first, so
  // that its late saves cannot bring the record back.
  const afterDelete = (record: HistoryRecord) => {
    if (record.id !== activeHistoryId) return;
    useWorkflowStore.getState().cancelActiveGeneration();
    resetToBlank(record.type);
  };

  const renameFromMenu = (record: HistoryRecord) => {
    const answer = window.prompt(t('historyRename'), record.title);
    if (answer === null || answer.trim() === '') return;
    void renameHistoryRecord(record.id, answer).then(bumpVersion);
  };

  const onToggleDark = () => setDark((value) => toggleDark(value));

  const openTool = (tool: ToolView) => setView(tool);
  const closeMenu = useCallback(() => setMenu(null), []);

  return (
    <div className="frame">
      <Sidebar
        collapsed={navCollapsed}
        view={view}
        contentType={contentType}
        recordSelected={recordSelected}
        activeHistoryId={activeHistoryId}
        recentRecords={recentRecords}
        onLogo={onLogo}
        onCreation={startNewCreation}
        onTool={openTool}
        onOpenRecord={openHistoryRecord}
        onRecordMenu={(record, x, y) => setMenu({ record, x, y })}
        onViewMore={() => setView('history')}
        onToggleCollapsed={() => setNavCollapsed((value) => !value)}
      />
      <main className="main-area ts-main-background">
        <div hidden={view !== null} className="studio">
          <StudioArea contentType={contentType} currentStep={currentStep} />
        </div>
        {view === 'history' && (
          <HistoryPage
            activeId={activeHistoryId}
            version={historyVersion}
            onOpen={openHistoryRecord}
            onDelete={afterDelete}
            onRecordsChange={bumpVersion}
          />
        )}
        {view === 'settings' && <SettingsScreen dark={dark} onToggleDark={onToggleDark} />}
      </main>
      {menu && (
        <RecordContextMenu
          menu={menu}
          onClose={closeMenu}
          onRename={renameFromMenu}
          onDuplicate={(record) => void duplicateHistoryRecord(record.id).then(bumpVersion)}
          onDelete={(record) => {
            if (!window.confirm(t('historyDeleteConfirm'))) return;
            void deleteHistoryRecord(record.id).then(() => {
              afterDelete(record);
              bumpVersion();
            });
          }}
        />
      )}
    </div>
  );
}
