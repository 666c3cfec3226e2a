import { readStored, writeStored } from '../../../shared/storage';

// Article preview themes: the built-in ones, the user's own (colours and a
// font), the stored choice, and the design context the AI is given so that
// the components it designs match the chosen look.

export interface ThemeColors {
  accent: string;
  soft: string;
  ink: string;
  muted: string;
  border: string;
}

interface BuiltInTheme {
  id: string;
  label: string;
  mood: string;
  styleNotes: string;
  colors: ThemeColors;
}

function theme(id: string, label: string, mood: string, styleNotes: string, palette: string): BuiltInTheme {
  const [accent, soft, ink, muted, border] = palette.split(' ');
  return { id, label, mood, styleNotes, colors: { accent, soft, ink, muted, border } };
}

export const ARTICLE_THEMES: readonly BuiltInTheme[] = [
  theme('default', '默认', '清爽、稳重、标准公众号阅读感', '装饰克制，优先使用蓝色强调、浅蓝底和清晰分隔。', '#2563eb #eff6ff #111827 #64748b #d9e2ec'),
  theme('elegant', '优雅', '优雅、柔和、带一点杂志感', '使用低饱和玫瑰色和暖米白，避免高亮电光色。', '#b45363 #fff3f4 #2f2925 #83756b #eadbd1'),
  theme('dark', '暗色', '深色、科技、沉稳', '使用亮蓝作为点缀，背景偏深，组件需要高对比但不要花。', '#38bdf8 #13283a #f8fafc #94a3b8 #2a3a4f'),
  theme('minimal', '极简', '极简、黑白、克制', '少装饰，线条和黑白胶囊优先，不使用花朵、星星等可爱元素。', '#111827 #f6f6f6 #111111 #6b7280 #e5e7eb'),
  theme('fresh-green', '清新绿', '清新、自然、轻知识感', '使用绿色、叶子、柔和边框，避免红黄警示感。', '#2f9e63 #eefaf2 #123025 #5f756a #c9e3d1'),
  theme('warm-orange', '暖橙', '温暖、亲和、有行动感', '使用橙色强调和暖色浅底，适合关注和行动引导。', '#e17b2f #fff1df #33261b #806b56 #f0d5b1'),
  theme('crimson', '猩红', '醒目、观点感、强提醒', '使用红色强调但控制面积，避免变成广告横幅。', '#d9234e #fff0f3 #30161d #7a6268 #efc9d0'),
  theme('academic', '学术', '理性、学术、纸质笔记感', '使用深蓝灰、纸张底和简洁线条，少用可爱贴纸。', '#3f5f7f #eef2f5 #171a1d #6e6a60 #d8d1bf'),
  theme('wechat-green', '公众号绿', '公众号原生、清爽、可信', '优先使用微信绿色和浅绿底，适合关注引导。', '#07c160 #ecfff5 #10281c #6b7f75 #c8ead8'),
  theme('simple-orange', '简洁橙', '简洁、明快、暖调', '主色使用橙色，组件不要出现蓝绿紫等跳脱色。', '#ff6827 #fff1e9 #241f1b #7f766d #f3c8b2'),
  theme('tech-blue', '科技蓝', '科技、专业、冷静', '使用蓝色、细线、信息感结构，避免手绘花朵。', '#2563eb #eff6ff #0b1f3a #63728a #c8def7'),
  theme('note-paper', '便签', '便签、手写、生活化', '适合下划线、便签、轻微手绘感，色彩保持纸张暖调。', '#f05d3d #fff1e7 #27231f #7a7268 #ded5c5'),
  theme('magazine', '杂志', '杂志、时髦、强标题感', '使用玫红强调和黑白结构，适合醒目的关注/互动区。', '#e11d48 #fff1f3 #111111 #666666 #d9d9d9'),
];

export const DEFAULT_THEME_ID = 'default';
export const CUSTOM_THEMES_KEY = 'article_preview_custom_themes';
export const CHOSEN_THEME_KEY = 'article_preview_theme';

export const DEFAULT_THEME_FONT =
  '-apple-system, BlinkMacSystemFont, "Segoe UI", "PingFang SC", "Microsoft YaHei", sans-serif';

export const THEME_FONTS: readonly { label: string; value: string }[] = [
  { label: '系统默认', value: DEFAULT_THEME_FONT },
  { label: '现代黑体', value: '"PingFang SC", "Microsoft YaHei", "Heiti SC", sans-serif' },
  { label: '优雅衬线', value: 'Georgia, "Times New Roman", "Songti SC", "SimSun", serif' },
];

// In the editor's order.
export const CUSTOM_THEME_FIELDS: readonly { variable: string; label: string }[] = [
  { variable: '--article-bg', label: '背景' },
  { variable: '--article-fg', label: '正文' },
  { variable: '--article-heading', label: '标题' },
  { variable: '--article-muted', label: '弱文字' },
  { variable: '--article-accent', label: '强调色' },
  { variable: '--article-accent-strong', label: '强调文字' },
  { variable: '--article-accent-soft', label: '标题底色' },
  { variable: '--article-border', label: '边框' },
  { variable: '--article-code-bg', label: '代码底色' },
  { variable: '--article-quote-bg', label: '引用底色' },
];

export interface CustomArticleTheme {
  id: string;
  name: string;
  fontFamily: string;
  variables: Record<string, string>;
}

export const DEFAULT_CUSTOM_THEME: CustomArticleTheme = {
  id: '',
  name: '我的主题',
  fontFamily: DEFAULT_THEME_FONT,
  variables: {
    '--article-bg': '#f8fbff',
    '--article-fg': '#233244',
    '--article-muted': '#64748b',
    '--article-border': '#c9dff2',
    '--article-accent': '#0f8a9d',
    '--article-accent-strong': '#0b6d7c',
    '--article-accent-soft': '#e9f8fb',
    '--article-heading': '#12263a',
    '--article-code-bg': '#eef6ff',
    '--article-quote-bg': '#eaf8fb',
  },
};

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function textValues(record: Record<string, unknown>): Record<string, string> {
  const values: Record<string, string> = {};
  for (const [key, value] of Object.entries(record)) {
    if (value !== undefined && value !== null) values[key] = String(value);
  }
  return values;
}

function readCustomTheme(entry: unknown): CustomArticleTheme | null {
  if (!isRecord(entry) || !entry.id || !entry.name || !isRecord(entry.variables)) return null;
  return {
    id: String(entry.id),
    name: String(entry.name),
    fontFamily: typeof entry.fontFamily === 'string' && entry.fontFamily ? entry.fontFamily : DEFAULT_THEME_FONT,
    variables: { ...DEFAULT_CUSTOM_THEME.variables, ...textValues(entry.variables) },
  };
}

export function loadCustomThemes(): CustomArticleTheme[] {
  const stored = readStored(CUSTOM_THEMES_KEY);
  if (!stored) return [];
  try {
    const list: unknown = JSON.parse(stored);
    if (!Array.isArray(list)) return [];
    return list.map(readCustomTheme).filter((entry): entry is CustomArticleTheme => entry !== null);
  } catch {
    return [];
  }
}

export function saveCustomThemes(list: readonly CustomArticleTheme[]): void {
  writeStored(CUSTOM_THEMES_KEY, JSON.stringify(list));
}

export function loadChosenTheme(): string {
  return readStored(CHOSEN_THEME_KEY) || DEFAULT_THEME_ID;
}

export function storeChosenTheme(id: string): void {
  writeStored(CHOSEN_THEME_KEY, id);
}

export function builtInTheme(id: string): BuiltInTheme | undefined {
  return ARTICLE_THEMES.find((entry) => entry.id === id);
}

export function findCustomTheme(id: string, customs: readonly CustomArticleTheme[]): CustomArticleTheme | undefined {
  return customs.find((entry) => entry.id === id);
}

// A chosen id that names no theme any more (a deleted custom one) falls back.
export function validThemeId(id: string, customs: readonly CustomArticleTheme[]): string {
  return builtInTheme(id) || findCustomTheme(id, customs) ? id : DEFAULT_THEME_ID;
}

export function themeClass(id: string): string {
  return builtInTheme(id) ? `ts-theme-${id}` : 'ts-theme-custom';
}

export function themeLabel(id: string, customs: readonly CustomArticleTheme[]): string {
  return findCustomTheme(id, customs)?.name ?? builtInTheme(id)?.label ?? '默认';
}

// The custom theme's variables and font on the preview container; React sets
// each one as a property, so a value cannot break out of the style attribute.
export function themeInlineStyle(custom: CustomArticleTheme | undefined): Record<string, string> | undefined {
  if (!custom) return undefined;
  return { ...custom.variables, fontFamily: custom.fontFamily };
}

export interface ThemeContext {
  id: string;
  label: string;
  mood: string;
  styleNotes: string;
  recommendedColors: ThemeColors;
}

export function themeContext(id: string, label: string, custom: CustomArticleTheme | undefined): ThemeContext {
  if (custom) {
    const own = custom.variables;
    const fallback = DEFAULT_CUSTOM_THEME.variables;
    const pick = (...names: string[]) => names.map((name) => own[name]).find(Boolean) ?? fallback[names[0]];
    return {
      id,
      label: custom.name,
      mood: '用户自定义主题',
      styleNotes: '严格沿用用户自定义主题变量，组件不要引入主题外的跳脱色。',
      recommendedColors: {
        accent: pick('--article-accent'),
        soft: pick('--article-accent-soft'),
        ink: pick('--article-heading', '--article-fg'),
        muted: pick('--article-muted'),
        border: pick('--article-border'),
      },
    };
  }
  const row = builtInTheme(id) ?? ARTICLE_THEMES[0];
  return { id, label, mood: row.mood, styleNotes: row.styleNotes, recommendedColors: { ...row.colors } };
}

// The theme the preview shows, read where the picker stores every choice, for
// the AI edits that design to it.
export function storedThemeContext(): { id: string; label: string; context: ThemeContext } {
  const customs = loadCustomThemes();
  const id = validThemeId(loadChosenTheme(), customs);
  const label = themeLabel(id, customs);
  return { id, label, context: themeContext(id, label, findCustomTheme(id, customs)) };
}
