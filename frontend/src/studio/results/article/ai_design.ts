import { escapeHtml } from './html_text';

// AI-designed components (a follow prompt, an engagement row, a decorative
// divider): the design the AI answers with, normalised to known layouts and
// safe colours, and the HTML that carries it in data attributes so that it
// can be read back and edited.

export type AiComponentType = 'follow' | 'engagement' | 'divider';

export interface AiComponentDesign {
  type: AiComponentType;
  layout: string;
  motif: string;
  primaryText: string;
  secondaryText: string;
  actions: string[];
  accent: string;
  soft: string;
  ink: string;
  density: 'light' | 'medium' | 'rich';
  align: 'left' | 'center';
}

export const AI_LAYOUTS: Readonly<Record<AiComponentType, readonly string[]>> = {
  follow: ['arrow_banner', 'soft_pill', 'sticky_notes', 'bracket', 'grid_underline', 'highlight_shadow'],
  engagement: ['icon_pair', 'bubble_pair', 'black_pills', 'handdrawn_line', 'badge_row'],
  divider: ['stars_path', 'leaf_line', 'warning_stripe', 'planet_line', 'double_line', 'wave_line'],
};

export const AI_MOTIFS: readonly string[] = ['arrows', 'sparkle', 'flower', 'leaf', 'line', 'planet', 'badge', 'handdrawn', 'minimal'];

export const AI_DESIGN_DEFAULTS: Readonly<Record<AiComponentType, AiComponentDesign>> = {
  engagement: {
    type: 'engagement', layout: 'bubble_pair', motif: 'badge', primaryText: '喜欢这篇，顺手点一下', secondaryText: '',
    actions: ['点点赞', '点分享'], accent: '#4F8DF7', soft: '#EEF5FF', ink: '#243244', density: 'medium', align: 'center',
  },
  divider: {
    type: 'divider', layout: 'stars_path', motif: 'sparkle', primaryText: '', secondaryText: '',
    actions: [], accent: '#F5C84B', soft: '#FFF7D8', ink: '#3A3328', density: 'light', align: 'center',
  },
  follow: {
    type: 'follow', layout: 'soft_pill', motif: 'sparkle', primaryText: '点击蓝字 关注我们', secondaryText: '继续分享更清醒、更可执行的内容。',
    actions: [], accent: '#4F8DF7', soft: '#EAF3FF', ink: '#243244', density: 'medium', align: 'center',
  },
};

export const AI_KIND_CLASSES: Readonly<Record<AiComponentType, string>> = {
  follow: 'ts-ai-follow',
  engagement: 'ts-ai-engagement',
  divider: 'ts-ai-divider',
};

const MAX_ACTIONS = 4;
const ACTION_ICONS = ['赞', '享', '藏'];
const LATER_ICON = '看';

function isAiType(value: string): value is AiComponentType {
  return value === 'follow' || value === 'engagement' || value === 'divider';
}

function lowered(value: unknown): string {
  return typeof value === 'string' ? value.trim().toLowerCase() : '';
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value).trim();
}

function colour(value: unknown, fallback: string): string {
  const candidate = text(value);
  return /^#[0-9a-f]{6}$/i.test(candidate) ? candidate : fallback;
}

function oneOf(value: unknown, allowed: readonly string[], fallback: string): string {
  const candidate = lowered(value).replaceAll('-', '_');
  return allowed.includes(candidate) ? candidate : fallback;
}

function ownText(raw: Record<string, unknown>, snake: string, camel: string, fallback: string): string {
  if (snake in raw) return text(raw[snake]);
  if (camel in raw) return text(raw[camel]);
  return fallback;
}

export function normalizeAiDesign(value: unknown, fallbackType: AiComponentType = 'follow'): AiComponentDesign {
  const raw: Record<string, unknown> = typeof value === 'object' && value !== null && !Array.isArray(value) ? { ...value } : {};
  const typeText = lowered(raw.type);
  const type = isAiType(typeText) ? typeText : fallbackType;
  const defaults = AI_DESIGN_DEFAULTS[type];
  const density = lowered(raw.density ?? defaults.density);
  return {
    type,
    layout: oneOf(raw.layout ?? defaults.layout, AI_LAYOUTS[type], AI_LAYOUTS[type][0]),
    motif: oneOf(raw.motif ?? defaults.motif, AI_MOTIFS, 'minimal'),
    primaryText: ownText(raw, 'primary_text', 'primaryText', defaults.primaryText),
    secondaryText: ownText(raw, 'secondary_text', 'secondaryText', defaults.secondaryText),
    actions: Array.isArray(raw.actions)
      ? raw.actions.map(text).filter(Boolean).slice(0, MAX_ACTIONS)
      : [...defaults.actions],
    accent: colour(raw.accent, defaults.accent),
    soft: colour(raw.soft, defaults.soft),
    ink: colour(raw.ink, defaults.ink),
    density: density === 'light' || density === 'rich' ? density : 'medium',
    align: lowered(raw.align) === 'left' ? 'left' : 'center',
  };
}

// The AI may wrap its JSON in prose; anything unreadable gives the defaults.
export function parseAiDesignAnswer(answer: string, type: AiComponentType): AiComponentDesign {
  const start = answer.indexOf('{');
  const end = answer.lastIndexOf('}');
  const candidate = start >= 0 && end > start ? answer.slice(start, end + 1) : answer;
  try {
    return normalizeAiDesign(JSON.parse(candidate), type);
  } catch {
    return normalizeAiDesign({}, type);
  }
}

export function elementText(element: Element | null | undefined): string {
  return (element?.textContent ?? '').replace(/\s+/g, ' ').trim();
}

// Reads the design back from a rendered component (an inert parse or the
// preview's own element).
export function readAiDesign(element: Element): AiComponentDesign {
  const raw: Record<string, unknown> = { type: element.getAttribute('data-ai-type') ?? '' };
  const listed = (element.getAttribute('data-ai-actions') ?? '').split('|').map((entry) => entry.trim()).filter(Boolean);
  const shown = [...element.querySelectorAll('.ts-ai-action-text')].map(elementText).filter(Boolean);
  if (listed.length) raw.actions = listed;
  else if (shown.length) raw.actions = shown;
  const primary = element.querySelector('.ts-ai-primary');
  if (primary) raw.primaryText = elementText(primary);
  else if (element.hasAttribute('data-ai-primary')) raw.primaryText = element.getAttribute('data-ai-primary');
  const secondary = element.querySelector('.ts-ai-secondary');
  if (secondary) raw.secondaryText = elementText(secondary);
  else if (element.hasAttribute('data-ai-secondary')) raw.secondaryText = element.getAttribute('data-ai-secondary');
  for (const key of ['layout', 'motif', 'accent', 'soft', 'ink', 'density', 'align']) {
    const attribute = element.getAttribute(`data-ai-${key}`);
    if (attribute !== null) raw[key] = attribute;
  }
  return normalizeAiDesign(raw, 'follow');
}

function token(value: string): string {
  return value.replaceAll('_', '-').replace(/[^A-Za-z0-9-]/g, '').toLowerCase();
}

export function actionIcon(position: number): string {
  return ACTION_ICONS[position] ?? LATER_ICON;
}

export function dividerDecoration(design: AiComponentDesign): string {
  if (design.layout === 'leaf_line') return '叶';
  if (design.layout === 'planet_line') return '星';
  return design.motif === 'flower' ? '花' : '✦';
}

export function followDecorations(design: AiComponentDesign): [string, string] {
  return design.layout === 'bracket' ? ['{', '}'] : ['→', '←'];
}

export function displayedActions(design: AiComponentDesign): string[] {
  return design.actions.length ? design.actions : [...AI_DESIGN_DEFAULTS.engagement.actions];
}

function openingTag(design: AiComponentDesign): string {
  const classes = [
    'ts-ai-component',
    AI_KIND_CLASSES[design.type],
    `ts-ai-layout-${token(design.layout)}`,
    `ts-ai-motif-${token(design.motif)}`,
    `ts-ai-density-${design.density}`,
    `ts-ai-align-${design.align}`,
  ].join(' ');
  const style = `--ts-ai-accent:${design.accent};--ts-ai-soft:${design.soft};--ts-ai-ink:${design.ink}`;
  const data: [string, string][] = [
    ['type', design.type],
    ['layout', escapeHtml(design.layout)],
    ['motif', escapeHtml(design.motif)],
    ['accent', design.accent],
    ['soft', design.soft],
    ['ink', design.ink],
    ['density', design.density],
    ['align', design.align],
    ['actions', escapeHtml(design.actions.join('|'))],
  ];
  const attributes = data.map(([key, value]) => ` data-ai-${key}="${value}"`).join('');
  return `<section class="${classes}" style="${style}"${attributes}>`;
}

function bodyLines(design: AiComponentDesign): string[] {
  const primary = escapeHtml(design.primaryText);
  const secondary = escapeHtml(design.secondaryText);
  const secondaryLine = secondary ? [`<p class="ts-ai-secondary">${secondary}</p>`] : [];
  if (design.type === 'divider') {
    const line = '<span class="ts-ai-line"></span>';
    const deco = `<span class="ts-ai-deco">${escapeHtml(dividerDecoration(design))}</span>`;
    const primaryLine = primary ? [`<span class="ts-ai-primary">${primary}</span>`] : [];
    return ['<div class="ts-ai-divider-wrap">', line, deco, ...primaryLine, deco, line, '</div>'];
  }
  if (design.type === 'engagement') {
    const actions = displayedActions(design).map(
      (action, position) =>
        `<span class="ts-ai-action"><span class="ts-ai-action-icon">${actionIcon(position)}</span><span class="ts-ai-action-text">${escapeHtml(action)}</span></span>`,
    );
    const primaryLine = primary ? [`<p class="ts-ai-primary">${primary}</p>`] : [];
    return [...primaryLine, '<div class="ts-ai-action-row">', ...actions, '</div>', ...secondaryLine];
  }
  const [left, right] = followDecorations(design);
  const shown = primary || escapeHtml(AI_DESIGN_DEFAULTS.follow.primaryText);
  return [
    '<div class="ts-ai-follow-wrap">',
    `<span class="ts-ai-deco ts-ai-deco-left">${escapeHtml(left)}</span>`,
    `<span class="ts-ai-primary">${shown}</span>`,
    `<span class="ts-ai-deco ts-ai-deco-right">${escapeHtml(right)}</span>`,
    '</div>',
    ...secondaryLine,
  ];
}

export function renderAiComponent(value: AiComponentDesign): string {
  const design = normalizeAiDesign(value, value.type);
  return [openingTag(design), ...bodyLines(design), '</section>'].join('\n');
}
