import { libraryFixedZh } from './fixed_zh';
import type { libraryZh } from './zh';

// The history screen, the history operations of the frame and the task limits: English texts.
export const libraryEn: Record<keyof typeof libraryZh, string> = {
  historyRename: 'Rename',
  historyDuplicate: 'Duplicate',
  historyDelete: 'Delete',
  historyDeleteConfirm: 'Delete this history item?',
  historyTitle: 'History',
  historySearchPlaceholder: 'Search history',
  historyEmpty: 'No creation history yet.',
  historyNoSearchResults: 'No matching history.',
  ...libraryFixedZh,
};
