// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import {
  ARTICLE_THEMES,
  CUSTOM_THEMES_KEY,
  DEFAULT_CUSTOM_THEME,
  DEFAULT_THEME_FONT,
  loadCustomThemes,
  saveCustomThemes,
  themeClass,
  themeContext,
  themeLabel,
  validThemeId,
  type CustomArticleTheme,
} from './themes';

afterEach(() => localStorage.clear());

const MINE: CustomArticleTheme = {
  id: 'custom-1',
  name: '我的',
  fontFamily: 'serif',
  variables: { ...DEFAULT_CUSTOM_THEME.variables, '--article-accent': 'red' },
};

describe('loadCustomThemes', () => {
  it.each([
    { label: 'nothing stored', stored: null, want: [] },
    { label: 'unreadable JSON', stored: '{oops', want: [] },
    { label: 'not a list', stored: '{"id":"custom-1"}', want: [] },
    {
      label: 'entries without id, name or object variables are skipped',
      stored: JSON.stringify([
        { name: 'a', variables: {} },
        { id: 'b', variables: {} },
        { id: 'c', name: 'c', variables: ['#fff'] },
        { id: 'd', name: 'd' },
        null,
      ]),
      want: [],
    },
    {
      label: 'two variables get the other eight from the default, a missing font the default font',
      stored: JSON.stringify([{ id: 'custom-9', name: '蓝', variables: { '--article-bg': '#000000', '--article-fg': 'red' } }]),
      want: [
        {
          id: 'custom-9',
          name: '蓝',
          fontFamily: DEFAULT_THEME_FONT,
          variables: { ...DEFAULT_CUSTOM_THEME.variables, '--article-bg': '#000000', '--article-fg': 'red' },
        },
      ],
    },
  ])('$label', ({ stored, want }) => {
    if (stored !== null) localStorage.setItem(CUSTOM_THEMES_KEY, stored);
    expect(loadCustomThemes()).toEqual(want);
  });

  it('reads back what was saved', () => {
    saveCustomThemes([MINE]);
    expect(loadCustomThemes()).toEqual([MINE]);
  });
});

describe('theme choice and naming', () => {
  it.each([
    { id: 'dark', want: 'dark', cls: 'ts-theme-dark', label: '暗色' },
    { id: 'custom-1', want: 'custom-1', cls: 'ts-theme-custom', label: '我的' },
    { id: 'custom-deleted', want: 'default', cls: 'ts-theme-custom', label: '默认' },
  ])('$id', ({ id, want, cls, label }) => {
    expect(validThemeId(id, [MINE])).toBe(want);
    expect(themeClass(id)).toBe(cls);
    expect(themeLabel(id, [MINE])).toBe(label);
  });

  it('holds the 13 built-in themes in menu order', () => {
    expect(ARTICLE_THEMES.map((entry) => entry.id)).toEqual([
      'default', 'elegant', 'dark', 'minimal', 'fresh-green', 'warm-orange', 'crimson',
      'academic', 'wechat-green', 'simple-orange', 'tech-blue', 'note-paper', 'magazine',
    ]);
  });
});

describe('themeContext', () => {
  it('gives a built-in row, and the default row for an unknown id', () => {
    expect(themeContext('note-paper', '便签', undefined).recommendedColors.accent).toBe('#f05d3d');
    expect(themeContext('nope', '默认', undefined)).toMatchObject({
      id: 'nope',
      mood: '清爽、稳重、标准公众号阅读感',
      recommendedColors: { accent: '#2563eb', soft: '#eff6ff', ink: '#111827', muted: '#64748b', border: '#d9e2ec' },
    });
  });

  it('reads a custom theme: ink from the heading, else the text colour, else the default', () => {
    const withoutHeading = { ...MINE, variables: { '--article-fg': '#101010', '--article-accent': '#abcdef' } };
    expect(themeContext('custom-1', 'x', withoutHeading)).toEqual({
      id: 'custom-1',
      label: '我的',
      mood: '用户自定义主题',
      styleNotes: '严格沿用用户自定义主题变量，组件不要引入主题外的跳脱色。',
      recommendedColors: { accent: '#abcdef', soft: '#e9f8fb', ink: '#101010', muted: '#64748b', border: '#c9dff2' },
    });
    expect(themeContext('custom-1', 'x', { ...MINE, variables: {} }).recommendedColors.ink).toBe('#12263a');
  });
});
