import type { libraryZh } from './zh';

// The history screen, the history operations of the frame and the task limits: English texts.
export const libraryEn: Record<keyof typeof libraryZh, string> = {
  historyRename: 'Rename',
  historyDuplicate: 'Duplicate',
  historyDelete: 'Delete',
  historyDeleteConfirm: 'Delete “{{title}}”? This cannot be undone.',
  historyTitle: 'History',
  historySearchPlaceholder: 'Search history',
  historyEmpty: 'No creation history yet.',
  historyNoSearchResults: 'No matching history.',
  taskCapacityFallback: 'A creation is already being generated. Please try again shortly.',
  taskLimitTotal: '{{limit}} creations are already being generated. Wait for one of them to finish before starting a new one.',
  taskLimitOfKind: '{{limit}} {{kind}} tasks are already being generated. Wait for one to finish before starting a new {{kind}}.',
  taskKindImage: 'image post',
  taskKindPoster: 'poster',
  taskKindArticle: 'article',
  taskKindContentVideo: 'video',
  taskKindShortDrama: 'short drama',
};
