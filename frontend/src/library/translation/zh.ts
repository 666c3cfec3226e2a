import { libraryFixedZh } from './fixed_zh';

// The history screen, the history operations of the frame and the task limits: Chinese texts, the same keys in the same order as the English ones.
export const libraryZh = {
  historyRename: '重命名',
  historyDuplicate: '复制',
  historyDelete: '删除',
  historyDeleteConfirm: '删除这条历史记录吗？',
  historyTitle: '历史',
  historySearchPlaceholder: '搜索历史',
  historyEmpty: '还没有创作历史。',
  historyNoSearchResults: '没有找到匹配的历史。',
  ...libraryFixedZh,
} as const;
