import { RefreshCw } from 'lucide-react';
import type { HistoryRecord } from '../history_record';
import './StatusMark.css';

interface StatusMarkProps {
  record: Pick<HistoryRecord, 'status' | 'unread'>;
  withTooltips?: boolean;
}

// Running wins over failed, failed over unread; the place stays when empty.
export function StatusMark({ record, withTooltips = false }: StatusMarkProps) {
  if (record.status === 'running') {
    return (
      <span className="status-mark" title={withTooltips ? '生成中' : undefined} data-status="running">
        <RefreshCw size={14} className="spin status-running" aria-hidden />
      </span>
    );
  }
  if (record.status === 'failed') {
    return (
      <span className="status-mark" title={withTooltips ? '生成失败' : undefined} data-status="failed">
        <span className="dot dot-red" />
      </span>
    );
  }
  if (record.unread) {
    return (
      <span className="status-mark" title={withTooltips ? '有新结果' : undefined} data-status="unread">
        <span className="dot dot-blue" />
      </span>
    );
  }
  return <span className="status-mark" data-status="none" />;
}
