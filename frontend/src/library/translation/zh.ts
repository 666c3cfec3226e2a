// The history screen and the history operations of the frame: Chinese texts, the same keys in the same order as the English ones.
export const libraryZh = {
  historyRename: '重命名',
  historyDuplicate: '复制',
  historyDelete: '删除',
  historyDeleteConfirm: '删除“{{title}}”吗？删除后无法恢复。',
  historyTitle: '历史',
  historySearchPlaceholder: '搜索历史',
  historyEmpty: '还没有创作历史。',
  historyNoSearchResults: '没有找到匹配的历史。',
} as const;
