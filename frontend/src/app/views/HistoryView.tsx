import { HistoryPage } from '../../library/components/HistoryPage';
import type { HistoryRow } from '../../library/history_record';
import { afterDelete, openHistoryRecord } from '../frame/frame_actions';
import { useFrame, useFrameStore } from '../frame_store';

// The history screen inside the frame: opening a record brings it into the
// workspace, deleting the active one resets the workspace.
export default function HistoryView() {
  const frame = useFrameStore();
  const activeId = useFrame((state) => state.activeHistoryId);
  return (
    <HistoryPage
      activeId={activeId}
      onOpen={(record: HistoryRow) => openHistoryRecord(frame, record)}
      onDelete={(record: HistoryRow) => afterDelete(frame, record)}
    />
  );
}
