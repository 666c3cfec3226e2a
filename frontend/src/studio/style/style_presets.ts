import type { VisualDna } from '../../shared/workflow_snapshot';

export interface StylePreset {
  id: string;
  label: string;
  description: string;
  style: string;
  aliases: string[];
  visualDna: Required<Pick<VisualDna, 'medium' | 'palette' | 'lighting' | 'texture' | 'mood'>> & Record<string, string>;
}

export interface PageLayout {
  id: string;
  label: string;
  description: string;
  aliases: string[];
}

// In this order: the first match wins.
export const stylePresets: StylePreset[] = [
  {
    id: 'tech',
    label: '科技信息图',
    description: '数字面板、未来感、冷静专业',
    style: 'minimal',
    aliases: ['科技', '未来', 'ai', '数据', '赛博', '数码', '发布会', '蓝色科技'],
    visualDna: {
      medium: '科技感信息图 / 数字产品发布页',
      palette: '深空黑#0B1020 + 电光蓝#2563EB + 青色高光#22D3EE + 银白文字#F8FAFC',
      lighting: '屏幕光、边缘冷光、轻微发光强调',
      texture: '玻璃拟态、细网格、数据面板、发光描边',
      mood: '冷静、专业、未来感、可信赖',
    },
  },
  {
    id: 'realistic-poster',
    label: '写实海报',
    description: '真实摄影、强标题、商业质感',
    style: 'realistic-poster',
    aliases: ['写实', '实拍', '摄影', '真实', '商业海报', '产品海报', '探店', '质感'],
    visualDna: {
      medium: '写实摄影海报 / 小红书商业图文',
      palette: '根据主题选择真实场景主色 + 高对比强调色 + 干净中性色',
      lighting: '真实摄影光线、主体轮廓光、商业海报级对比',
      texture: '真实材质、照片颗粒、精致标题字效和标签元素',
      mood: '高级、真实、有点击欲、商业感',
    },
  },
  {
    id: 'warm',
    label: '手绘治愈',
    description: '温暖插画、纸张质感、生活感',
    style: 'warm',
    aliases: ['治愈', '温暖', '手绘', '生活感', '柔和', '暖色'],
    visualDna: {
      medium: '手绘信息图 + 治愈插画风',
      palette: '奶油白#FFF8F0 + 暖灰#E8E0D8 + 莫兰迪绿#8B9E7C + 蜜桃橙#F2A07B',
      lighting: '均匀柔光、晨间暖光',
      texture: '纸张质感、手绘线条、圆角卡片',
      mood: '治愈、温和、慢生活、有收藏感',
    },
  },
  {
    id: 'fresh',
    label: '清爽自然',
    description: '干净轻盈、自然健康、留白舒适',
    style: 'fresh',
    aliases: ['清爽', '自然', '健康', '绿色', '干净', '轻盈'],
    visualDna: {
      medium: '清爽自然信息图 / 生活方式卡片',
      palette: '清透白#FFFFFF + 草木绿#58A55C + 浅薄荷#DFF5E6 + 柔和灰#6B7280',
      lighting: '自然日光、通透柔和',
      texture: '干净纸面、轻盈线条、自然植物点缀',
      mood: '清新、健康、舒展、可信',
    },
  },
  {
    id: 'minimal',
    label: '极简高级',
    description: '大留白、克制排版、品牌感',
    style: 'minimal',
    aliases: ['极简', '高级', '留白', '品牌', '简洁', '干练'],
    visualDna: {
      medium: '极简品牌信息图 / 高级感图文卡片',
      palette: '暖白#F8F5EF + 墨黑#111827 + 中性灰#9CA3AF + 单一强调色',
      lighting: '柔和均匀、低对比高级感',
      texture: '细腻纸感、极简线条、少量几何分割',
      mood: '克制、高级、清晰、专业',
    },
  },
  {
    id: 'notion',
    label: '知识卡片',
    description: '结构清晰、效率工具、信息分层',
    style: 'notion',
    aliases: ['知识', 'notion', '效率', '工具', '结构', '卡片'],
    visualDna: {
      medium: '知识卡片 / Notion 风信息图',
      palette: '柔白#FAFAF7 + 炭黑#222222 + 浅灰#E5E7EB + 蓝紫强调#6366F1',
      lighting: '均匀扁平、无强光影',
      texture: '轻量卡片、表格线、图标标签、便签模块',
      mood: '理性、清晰、可收藏、效率感',
    },
  },
  {
    id: 'study-notes',
    label: '学习笔记',
    description: '手写标注、重点高亮、资料感',
    style: 'study-notes',
    aliases: ['笔记', '学习', '手账', '手写', '高亮', '资料'],
    visualDna: {
      medium: '手写学习笔记 / 高亮知识卡',
      palette: '米白纸#FFF7E6 + 荧光黄#FDE047 + 红笔#EF4444 + 深灰字#374151',
      lighting: '均匀纸面光',
      texture: '纸张纹理、荧光笔、手写批注、贴纸标签',
      mood: '认真、实用、重点明确、学习氛围',
    },
  },
  {
    id: 'bold',
    label: '强对比警示',
    description: '强对比、警示提醒、避坑感',
    style: 'bold',
    aliases: ['大字', '醒目', '避坑', '警示', '强对比', '提醒'],
    visualDna: {
      medium: '强标题警示信息图 / 爆款提醒卡',
      palette: '高对比白#FFFFFF + 黑#111111 + 警示红#E11D48 + 亮黄#FACC15',
      lighting: '平面高对比、视觉冲击强',
      texture: '粗线条、警示标签、重点圈画、强阴影标题',
      mood: '直接、紧迫、醒目、有冲击力',
    },
  },
  {
    id: 'retro',
    label: '复古杂志',
    description: '怀旧色调、杂志排版、颗粒质感',
    style: 'retro',
    aliases: ['复古', '杂志', '怀旧', '胶片', '文艺', '旧海报'],
    visualDna: {
      medium: '复古杂志图文 / 怀旧海报卡片',
      palette: '奶油米#F2E6CE + 复古红#B23A2F + 深绿#2F5D50 + 墨黑#1F2933',
      lighting: '柔和复古、轻微褪色',
      texture: '纸张颗粒、旧印刷、胶片噪点、杂志拼贴',
      mood: '怀旧、有故事感、文艺、耐看',
    },
  },
  {
    id: 'cute',
    label: '可爱手账',
    description: '软萌贴纸、轻松活泼、少女感',
    style: 'cute',
    aliases: ['可爱', '少女', '手账', '萌', '贴纸', '粉色'],
    visualDna: {
      medium: '可爱手账信息图 / 贴纸风图文',
      palette: '柔粉#FBCFE8 + 奶白#FFF7ED + 薰衣草紫#C4B5FD + 可可棕#7C4A2D',
      lighting: '柔和明亮、低阴影',
      texture: '贴纸、圆角泡泡、手账胶带、可爱图标',
      mood: '轻松、亲切、可爱、有分享欲',
    },
  },
];

export const pageLayouts: PageLayout[] = [
  { id: 'sparse', label: '强封面留白', description: '大标题、少要点、适合封面和金句', aliases: ['留白', '大标题', '封面', '金句', '简洁'] },
  { id: 'balanced', label: '均衡图文', description: '图文稳定混排，默认最稳', aliases: ['均衡', '标准', '图文', '默认'] },
  { id: 'dense', label: '信息密集', description: '更多知识点，适合干货总结', aliases: ['密集', '干货', '很多信息', '知识点'] },
  { id: 'list', label: '清单列表', description: '排行、合集、避坑清单', aliases: ['清单', '列表', '排行', '合集'] },
  { id: 'comparison', label: '左右对比', description: '测评、前后对比、方案选择', aliases: ['对比', '左右', 'pk', '前后'] },
  { id: 'flow', label: '步骤流程', description: '教程、时间线、操作路径', aliases: ['流程', '步骤', '教程', '时间线'] },
  { id: 'mindmap', label: '思维导图', description: '概念拆解、中心发散', aliases: ['思维导图', '脑图', '发散', '中心'] },
  { id: 'quadrant', label: '平铺网格', description: '宫格、卡片矩阵、卖点平铺', aliases: ['平铺', '网格', '宫格', '矩阵', 'grid', '卡片矩阵'] },
];

export const FALLBACK_LAYOUT_ID = 'balanced';

export function compactKey(text: string): string {
  return text.toLowerCase().replace(/\s+/g, '');
}

// By id over all presets first: the tech preset's style word is "minimal",
// which is also the minimal preset's id.
export function findStylePreset(word: unknown): StylePreset | undefined {
  if (typeof word !== 'string' || word === '') return undefined;
  return stylePresets.find((preset) => preset.id === word) ?? stylePresets.find((preset) => preset.style === word);
}

export function findPageLayout(id: unknown): PageLayout | undefined {
  return typeof id === 'string' ? pageLayouts.find((layout) => layout.id === id) : undefined;
}

export function layoutLabel(id: unknown): string {
  if (typeof id !== 'string') return '';
  return findPageLayout(id)?.label ?? id;
}

export function matchLayoutId(text: unknown): string | undefined {
  if (typeof text !== 'string') return undefined;
  const key = compactKey(text);
  if (key === '') return undefined;
  return pageLayouts.find((layout) => [layout.id, layout.label, ...layout.aliases].some((name) => compactKey(name) === key))?.id;
}

export function normalizeLayoutId(text: unknown, fallback: string = FALLBACK_LAYOUT_ID): string {
  const matched = matchLayoutId(text);
  if (matched) return matched;
  return typeof text === 'string' && text.trim() !== '' ? text : fallback;
}
