import { useEffect, useState } from 'react';
import { getActiveHistoryId, listHistory, loadLocalHistory, setActiveHistoryId } from '../../library/history';
import type { HistoryRecord } from '../../library/history_record';
import { useHistoryStore } from '../../library/store';
import { getDeviceId } from '../../shared/bridge/request_helpers';
import { useWorkflowStore } from '../../studio/store';
import { applyDark, initialDark } from '../settings/theme';
import { followHistoryRequest } from './frame_actions';
import { useFrameStore } from './frame_store';
import { HISTORY_REQUEST_EVENT, RECENT_LIMIT } from './navigation';

// Finds the record the previous run left active, in the mirror or the store.
async function findRecord(id: string): Promise<HistoryRecord | null> {
  const local = loadLocalHistory().find((record) => record.id === id);
  if (local) return local;
  const listed = await listHistory({ limit: 500 });
  return listed.find((record) => record.id === id) ?? null;
}

// Start-up: theme, device id, the active record, and last a silent look
// at the release feed, in this order.
export function useStartUp(): void {
  const frame = useFrameStore();
  useEffect(() => {
    let mounted = true;
    const dark = initialDark();
    applyDark(dark);
    frame.setState({ dark });
    void getDeviceId();
    void (async () => {
      const storedId = await getActiveHistoryId();
      if (!mounted) return;
      const record = storedId ? await findRecord(storedId) : null;
      if (!mounted) return;
      if (record) {
        useWorkflowStore.getState().restoreWorkflow(record.snapshot);
        frame.setState({ activeHistoryId: record.id, recordSelected: true, ready: true });
      } else {
        if (storedId) setActiveHistoryId('');
        frame.setState({ activeHistoryId: '', ready: true });
      }
    })();
    // The updater's code loads with the check, after the first paint.
    void import('../update/update_actions').then(({ runUpdateCheck }) => runUpdateCheck(frame, { silent: true }));
    return () => {
      mounted = false;
    };
  }, [frame]);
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
export function useRecentRecords(): HistoryRecord[] {
  const version = useHistoryStore((state) => state.version);
  const [records, setRecords] = useState<HistoryRecord[]>(() => loadLocalHistory().slice(0, RECENT_LIMIT));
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
