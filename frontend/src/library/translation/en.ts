import type { libraryZh } from './zh';

// The history screen and the history operations of the frame: English texts.
export const libraryEn: Record<keyof typeof libraryZh, string> = {
  historyRename: 'Rename',
  historyDuplicate: 'Duplicate',
  historyDelete: 'Delete',
  historyDeleteConfirm: 'Delete “{{title}}”? This cannot be undone.',
  historyTitle: 'History',
  historySearchPlaceholder: 'Search history',
  historyEmpty: 'No creation history yet.',
  historyNoSearchResults: 'No matching history.',
};
