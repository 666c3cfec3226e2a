// The history screen, the history operations of the frame and the task limits: Chinese texts, the same keys in the same order as the English ones.
export const libraryZh = {
  historyRename: '重命名',
  historyDuplicate: '复制',
  historyDelete: '删除',
  historyDeleteConfirm: '删除“{{title}}”吗？删除后无法恢复。',
  historyTitle: '历史',
  historySearchPlaceholder: '搜索历史',
  historyEmpty: '还没有创作历史。',
  historyNoSearchResults: '没有找到匹配的历史。',
  taskCapacityFallback: '当前已有任务正在生成，请稍后再试',
  taskLimitTotal: '当前已有 {{limit}} 个任务正在生成，请等待任意一个完成后再开始新的创作。',
  taskLimitOfKind: '当前{{kind}}已有 {{limit}} 个任务正在生成，请等待完成后再开始新的{{kind}}。',
  taskKindImage: '图文创作',
  taskKindPoster: '海报创作',
  taskKindArticle: '文章创作',
  taskKindContentVideo: '视频创作',
  taskKindShortDrama: '短剧创作',
} as const;
