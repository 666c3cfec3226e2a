import { useEffect, useState } from 'react';
import {
  getActiveHistoryId,
  listHistory,
  readHistoryRecord,
  resendUnconfirmed,
  setActiveHistoryId,
} from '../library/history';
import type { HistoryRecord, HistoryRow } from '../library/history_record';
import { useHistoryStore } from '../library/store';
import { useWorkflowStore } from '../studio/workspace/store';
import { applyDark, initialDark } from './settings/theme';
import { settleDeviceId } from './api';
import { noteWorkspaceRestored } from './frame/auto_save';
import { followHistoryRequest } from './frame/frame_actions';
import { useFrameStore } from './frame_store';
import { HISTORY_REQUEST_EVENT, RECENT_LIMIT } from './frame/navigation';

// The start-up work that needs no frame: theme, device id and the record the
// previous run left active, in this order. The entry begins it before the
// translation table loads and the frame first renders, so the bridge
// answers while the page is still being drawn. The record is read whole
// from the store (the mirror can lag behind it: restoring a stale copy would
// let the auto-save write it back over newer content). Records whose saves
// the store never confirmed are sent again afterwards.
export function beginStartUp(): Promise<HistoryRecord | null> {
  applyDark(initialDark());
  void settleDeviceId();
  return (async () => {
    const storedId = await getActiveHistoryId();
    const record = storedId ? await readHistoryRecord(storedId) : null;
    if (!record && storedId) setActiveHistoryId('');
    void resendUnconfirmed().then(() => useHistoryStore.getState().historyChanged());
    return record;
  })();
}

// Start-up in the frame: the begun work's record comes back into the
// workspace, and last a silent look at the release feed.
export function useStartUp(begun?: Promise<HistoryRecord | null>): void {
  const frame = useFrameStore();
  useEffect(() => {
    let mounted = true;
    const started = begun ?? beginStartUp();
    frame.setState({ dark: document.documentElement.classList.contains('dark') });
    void (async () => {
      const record = await started;
      if (!mounted) return;
      if (record) {
        useWorkflowStore.getState().restoreWorkflow(record.snapshot);
        noteWorkspaceRestored(record.id);
        frame.setState({ activeHistoryId: record.id, recordSelected: true, ready: true });
      } else {
        frame.setState({ activeHistoryId: '', ready: true });
      }
    })();
    // The updater's code loads with the check, after the first paint.
    void import('./update/update_actions').then(({ runUpdateCheck }) => runUpdateCheck(frame, { silent: true }));
    return () => {
      mounted = false;
    };
  }, [frame, begun]);
}

// The studio's history requests, for as long as the frame is mounted.
export function useHistoryRequests(): void {
  const frame = useFrameStore();
  useEffect(() => {
    const onRequest = (event: Event) => {
      followHistoryRequest(frame, (event as CustomEvent<{ action?: string; id?: string } | null>).detail ?? {});
    };
    window.addEventListener(HISTORY_REQUEST_EVENT, onRequest);
    return () => window.removeEventListener(HISTORY_REQUEST_EVENT, onRequest);
  }, [frame]);
}

// The sidebar's recent records, reloaded after every change of the history;
// only the latest answer is shown.
export function useRecentRecords(): HistoryRow[] {
  const version = useHistoryStore((state) => state.version);
  const [records, setRecords] = useState<HistoryRow[]>([]);
  useEffect(() => {
    let current = true;
    void listHistory({ limit: RECENT_LIMIT }).then((answer) => {
      if (current) setRecords(answer.slice(0, RECENT_LIMIT));
    });
    return () => {
      current = false;
    };
  }, [version]);
  return records;
}
