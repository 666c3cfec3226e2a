import type { OutlineData } from '../../shared/workflow_snapshot';
import { findPageLayout, findStylePreset } from './style_presets';

// Nested values from a skill are flattened only this deep.
const MAX_DNA_DEPTH = 8;
export const STRATEGY_PLANNING = 'AI 正在规划中...';
export const STYLE_THINKING = 'AI 正在构思中...';
export const STILL_CHOOSING = 'AI 正在选择中...';
export const SERIES_RULE =
  '系列规则：封面负责吸引点击，内容页负责清晰表达，整套图保持同一色板、字体气质和视觉质感。';

function dnaText(value: unknown, depth: number): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (depth >= MAX_DNA_DEPTH) return '';
  if (Array.isArray(value)) {
    return value
      .map((item) => dnaText(item, depth + 1))
      .filter((text) => text !== '')
      .join(' / ');
  }
  if (typeof value === 'object') {
    return Object.entries(value)
      .map(([key, item]) => `${key}: ${dnaText(item, depth + 1)}`)
      .join(' / ');
  }
  return String(value);
}

export function visualDnaText(value: unknown): string {
  return dnaText(value, 0);
}

const LIST_MARKER = /^\s*(?:[-‐‑‒–—―•·●▪*]|(?:\d+|[A-Za-z]|[一二三四五六七八九十]+)[.、)])\s*/;
const STRATEGY_PREFIX = /^策略[ABC]\s*/;
const SINGLE_LETTER = /^[ABC](?![A-Za-z])\s*/;
const PARENTHESISED = /[（(]([^（()）]*)[）)]/;

function withoutListMarker(text: string): string {
  return text.replace(LIST_MARKER, '').trim();
}

// The strategy line as shown: list numbering, "策略A" and a lone option
// letter removed; a part in parentheses is the strategy itself.
export function strategyLabel(strategy: unknown): string {
  if (typeof strategy !== 'string' || strategy.trim() === '') return STRATEGY_PLANNING;
  const cleaned = withoutListMarker(strategy.trim());
  const inner = PARENTHESISED.exec(cleaned);
  if (inner) return withoutListMarker(inner[1].replace(STRATEGY_PREFIX, ''));
  return withoutListMarker(cleaned.replace(STRATEGY_PREFIX, '').replace(SINGLE_LETTER, '').trim());
}

const TECH_MEDIUM_WORDS = ['科技', '数字', '未来', '数据'];

export function stylePresetIdOf(outline: OutlineData): string {
  const style = typeof outline.style === 'string' ? outline.style : '';
  const medium = visualDnaText(outline.visual_dna?.medium);
  if (style === 'minimal' && TECH_MEDIUM_WORDS.some((word) => medium.includes(word))) return 'tech';
  return findStylePreset(style)?.id ?? style;
}

function dnaMember(outline: OutlineData, key: string): string {
  return visualDnaText(outline.visual_dna?.[key]);
}

function nonEmpty(...values: unknown[]): string {
  for (const value of values) if (typeof value === 'string' && value !== '') return value;
  return '';
}

export function buildStyleCard(outline: OutlineData): string {
  const preset = findStylePreset(stylePresetIdOf(outline));
  const layout = findPageLayout(outline.default_layout);
  const palette = dnaMember(outline, 'palette');
  const optional = (label: string, value: string) => (value === '' ? '' : `${label}${value}`);
  return [
    `整体风格：${nonEmpty(preset?.label, outline.style) || STYLE_THINKING}`,
    `内容策略：${strategyLabel(outline.strategy)}`,
    `默认版式：${nonEmpty(layout?.label, outline.default_layout) || STILL_CHOOSING}`,
    `主题色板：${palette || STILL_CHOOSING}`,
    optional('视觉媒介：', dnaMember(outline, 'medium')),
    optional('光线质感：', dnaMember(outline, 'lighting')),
    optional('材质纹理：', dnaMember(outline, 'texture')),
    optional('整体情绪：', dnaMember(outline, 'mood')),
    SERIES_RULE,
  ]
    .filter((line) => line !== '')
    .join('\n');
}

export const STYLE_LINE = /^\s*整体风格[：:](.*)$/;
export const STRATEGY_LINE = /^\s*内容策略[：:](.*)$/;
export const LAYOUT_LINE = /^\s*默认版式[：:](.*)$/;

function displayedStyle(outline: OutlineData, value: string): string {
  const own = findStylePreset(stylePresetIdOf(outline));
  const named = findStylePreset(value);
  if (value === outline.style) return own?.label ?? named?.label ?? value;
  return named?.label ?? own?.label ?? value;
}

// The stored card with its style, strategy and layout lines in display words.
export function displayStyleCard(outline: OutlineData): string {
  const card = typeof outline.style_card === 'string' ? outline.style_card : '';
  if (card.trim() === '') return buildStyleCard(outline);
  return card
    .split('\n')
    .map((line) => {
      const style = STYLE_LINE.exec(line);
      if (style) return `整体风格：${displayedStyle(outline, style[1].trim())}`;
      const strategy = STRATEGY_LINE.exec(line);
      if (strategy) return `内容策略：${strategyLabel(strategy[1])}`;
      const layout = LAYOUT_LINE.exec(line);
      if (layout) {
        const value = layout[1].trim();
        return `默认版式：${findPageLayout(value)?.label ?? findPageLayout(outline.default_layout)?.label ?? value}`;
      }
      return line;
    })
    .join('\n');
}
