import type { OutlineData } from '../../shared/workflow_snapshot';
import { setLayoutInContent } from './page_brief';
import { buildStyleCard, LAYOUT_LINE, STILL_CHOOSING, STYLE_LINE, STYLE_THINKING, stylePresetIdOf } from './style_card';
import {
  compactKey,
  normalizeLayoutId,
  pageLayouts,
  stylePresets,
  type PageLayout,
  type StylePreset,
} from './style_presets';

export function applyStylePreset(outline: OutlineData, preset: StylePreset): OutlineData {
  const applied = { ...outline, style: preset.style, visual_dna: { ...outline.visual_dna, ...preset.visualDna } };
  return { ...applied, style_card: buildStyleCard(applied) };
}

export function applyPageLayout(outline: OutlineData, id: string): OutlineData {
  const pages = Array.isArray(outline.pages)
    ? outline.pages.map((page) => ({
        ...page,
        layout: id,
        content: setLayoutInContent(typeof page.content === 'string' ? page.content : '', id),
      }))
    : outline.pages;
  const applied = { ...outline, default_layout: id, pages };
  return { ...applied, style_card: buildStyleCard(applied) };
}

const LATIN_ALIAS = /^[a-z0-9]+$/i;

// Chinese aliases occur anywhere in the text with its blanks removed; Latin
// ones only as a word of their own, so that "ai" is not found inside "detail".
function mentions(text: string, alias: string): boolean {
  if (LATIN_ALIAS.test(alias)) return new RegExp(`(?<![a-z0-9])${alias}(?![a-z0-9])`, 'i').test(text);
  return compactKey(text).includes(compactKey(alias));
}

export interface DetectedPresets {
  style?: StylePreset;
  layout?: PageLayout;
}

export function detectPresets(text: string): DetectedPresets {
  return {
    style: stylePresets.find((preset) => preset.aliases.some((alias) => mentions(text, alias))),
    layout: pageLayouts.find((layout) => layout.aliases.some((alias) => mentions(text, alias))),
  };
}

export function applyStyleRequest(outline: OutlineData, request: string): { outline: OutlineData; summary: string } {
  const found = detectPresets(request);
  let result = outline;
  if (found.style) result = applyStylePreset(result, found.style);
  if (found.layout) result = applyPageLayout(result, found.layout.id);
  const labels = [found.style?.label, found.layout?.label].filter((label): label is string => Boolean(label));
  if (labels.length === 0) {
    result = { ...outline, style_card: `${buildStyleCard(outline)}\n用户补充：${request.trim()}` };
    return { outline: result, summary: `自定义要求：${request.trim()}` };
  }
  return { outline: result, summary: labels.join(' + ') };
}

function lineValue(card: string, line: RegExp, placeholder: string): string {
  for (const text of card.split('\n')) {
    const match = line.exec(text);
    if (match) {
      const value = match[1].trim();
      return value === placeholder ? '' : value;
    }
  }
  return '';
}

// The preset a style value names: a label or id exactly, else an alias in it.
function presetNamedBy(value: string): StylePreset | undefined {
  if (value === '') return undefined;
  const key = compactKey(value);
  return (
    stylePresets.find((preset) => compactKey(preset.label) === key || preset.id === key) ??
    stylePresets.find((preset) => preset.aliases.some((alias) => mentions(value, alias)))
  );
}

function layoutNamedBy(value: string): PageLayout | undefined {
  if (value === '') return undefined;
  const key = compactKey(value);
  return (
    pageLayouts.find((layout) => compactKey(layout.label) === key || layout.id === key) ??
    pageLayouts.find((layout) => layout.aliases.some((alias) => mentions(value, alias)))
  );
}

// Applies what the user wrote into the style card's style and default-layout
// lines. Only those two values are read: the card's fixed lines hold words
// ("质感", "封面") that are aliases of presets. What the card names and the
// outline already has is left alone, so the preset's colours do not
// overwrite the outline's own and the pages keep their own layouts.
export function reapplyStyleCardPresets(outline: OutlineData): OutlineData {
  const card = typeof outline.style_card === 'string' ? outline.style_card : '';
  if (card.trim() === '') return outline;
  const preset = presetNamedBy(lineValue(card, STYLE_LINE, STYLE_THINKING));
  const layout = layoutNamedBy(lineValue(card, LAYOUT_LINE, STILL_CHOOSING));
  let result = outline;
  if (preset && preset.id !== stylePresetIdOf(outline)) result = applyStylePreset(result, preset);
  if (layout && layout.id !== normalizeLayoutId(outline.default_layout, '')) result = applyPageLayout(result, layout.id);
  return result === outline ? outline : { ...result, style_card: card };
}
