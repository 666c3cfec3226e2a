// The model picker and the poster chat: Chinese texts, the same keys in the same order as the English ones.
export const generationZh = {
  defaultModel: '使用默认',
  textModel: '文案',
  imageModel: '图片',
  videoModel: '视频',
  generating: '生成中...',
  posterTitle: 'AI 海报工作室',
  posterPlaceholder: "描述你想要的海报... 例如：'做一张夏日冰淇淋打折促销海报，8折优惠'",
  posterSend: '发送',
  posterSave: '保存',
  posterSaved: '已保存！',
  posterRegenerate: '重新生成',
  posterEdit: '编辑',
  posterNewChat: '新对话',
  openDebugLog: '打开客户端日志',
} as const;
