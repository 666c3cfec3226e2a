// The store and file commands of the local library, as the native side
// reads their arguments and writes their answers.

export interface ListHistoryRequest {
  query?: string;
  limit?: number;
}

// The page sends its history record in this shape (camelCase keys).
export interface HistoryRecordInput {
  id: string;
  recordKind?: string;
  recordType: string;
  title: string;
  titleLocked?: boolean;
  summary?: string;
  snapshot: unknown;
  status?: string;
  unread?: boolean;
  createdAt?: string;
  updatedAt?: string;
}

// A row of the light list: what a list shows, without the snapshot.
export interface HistoryListRow {
  id: string;
  recordKind: string;
  recordType: string;
  title: string;
  titleLocked: boolean;
  summary: string | null;
  status: string;
  unread: boolean;
  createdAt: string;
  updatedAt: string;
}

export interface HistoryRecordRow extends HistoryListRow {
  snapshot: unknown;
}

export interface GenerationTaskInput {
  id: string;
  historyId?: string;
  recordType: string;
  stage: string;
  status: string;
  title?: string;
  error?: string;
  metadata?: unknown;
  startedAt?: string;
  finishedAt?: string;
}

export interface GenerationTaskRow {
  id: string;
  historyId: string | null;
  recordType: string;
  stage: string;
  status: string;
  title: string | null;
  error: string | null;
  metadata: unknown;
  startedAt: string;
  finishedAt: string | null;
  createdAt: string;
  updatedAt: string;
}

export interface RunningTaskSummary {
  total: number;
  byType: Record<string, number>;
}

export interface StoredFile {
  path: string;
  url: string;
}

export interface UploadAssetToR2Request {
  accessKey: string;
  deviceId: string;
  path: string;
  filename?: string;
  mimeType?: string;
  purpose?: string;
}

export interface LibraryCommands {
  db_list_history: { args: { request?: ListHistoryRequest | null }; answer: HistoryRecordRow[] };
  db_upsert_history: { args: { record: HistoryRecordInput }; answer: HistoryRecordRow };
  db_list_history_rows: { args: { request?: ListHistoryRequest | null }; answer: HistoryListRow[] };
  // null when the store holds no creation record of that id.
  db_get_history: { args: { request: { id: string } }; answer: HistoryRecordRow | null };
  db_delete_history: {
    args: { request: { id: string; snapshot?: unknown; remainingSnapshots?: unknown } };
    answer: boolean;
  };
  db_rename_history: { args: { request: { id: string; title: string } }; answer: boolean };
  db_duplicate_history: { args: { request: { id: string } }; answer: HistoryRecordRow | null };
  db_mark_history_read: { args: { request: { id: string } }; answer: boolean };
  db_get_active_history_id: { args: Record<string, never>; answer: string };
  db_set_active_history_id: { args: { request: { id?: string | null } }; answer: boolean };
  db_running_task_summary: { args: Record<string, never>; answer: RunningTaskSummary };
  db_upsert_generation_task: { args: { task: GenerationTaskInput }; answer: GenerationTaskRow };
  // `bytes`: the file's bytes as numbers 0 to 255.
  upload_file: { args: { request: { name: string; bytes: number[] } }; answer: StoredFile };
  open_file: { args: { path: string }; answer: boolean };
  upload_asset_to_r2: { args: { request: UploadAssetToR2Request }; answer: Record<string, unknown> };
}
