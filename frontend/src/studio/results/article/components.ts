import { AI_KIND_CLASSES, elementText, normalizeAiDesign, readAiDesign, renderAiComponent, type AiComponentDesign } from './ai_design';
import { escapeHtml } from './html_text';

// Components inside an article's Markdown: HTML sections with fixed classes
// that the preview styles as cards, the divider line, and AI-designed ones.
// Each is found in the text, read into an editable record and written back.

type ListTag = 'ol' | 'ul';

interface ComponentKind {
  kind: string;
  label: string;
  className: string;
  list?: ListTag;
  parts: readonly ('label' | 'title' | 'body' | 'list')[];
}

function kind(kind: string, label: string, className: string, parts: string, list?: ListTag): ComponentKind {
  return { kind, label, className, list, parts: parts ? (parts.split(' ') as ComponentKind['parts']) : [] };
}

export const COMPONENT_KINDS: readonly ComponentKind[] = [
  kind('lead', '导读卡', 'ts-lead-card', 'label body'),
  kind('quote', '金句卡', 'ts-quote-card', 'body'),
  kind('callout', '重点提示', 'ts-callout', 'label body'),
  kind('checklist', '清单卡', 'ts-checklist-card', 'title list', 'ul'),
  kind('info', '信息卡', 'ts-info-card', 'label body'),
  kind('warning', '避坑卡', 'ts-warning-card', 'label body'),
  kind('step', '步骤卡', 'ts-step-card', 'label list', 'ol'),
  kind('data', '数据卡', 'ts-data-card', 'title body'),
  kind('summary', '总结卡', 'ts-summary-card', 'label list', 'ol'),
  kind('recommend', '推荐卡', 'ts-recommend-card', 'title list', 'ul'),
  kind('author', '作者卡', 'ts-author-card', 'title body'),
  kind('follow', '关注引导', 'ts-follow-card', 'title body'),
  kind('divider', '分割线', 'ts-section-divider', ''),
  kind('ai-follow', 'AI 关注引导', AI_KIND_CLASSES.follow, 'title body'),
  kind('ai-engagement', 'AI 互动引导', AI_KIND_CLASSES.engagement, 'title list', 'ul'),
  kind('ai-divider', 'AI 装饰分割线', AI_KIND_CLASSES.divider, 'title'),
];

export interface ArticleComponent {
  kind: string;
  className: string;
  label: string;
  title: string;
  body: string;
  items: string[];
  listType?: ListTag;
  rawHtml: string;
  design?: AiComponentDesign;
}

export interface CardTemplate {
  id: string;
  label: string;
  description: string;
  html: string;
}

function card(id: string, label: string, description: string, ...lines: string[]): CardTemplate {
  return { id, label, description, html: lines.join('\n') };
}

export const CARD_TEMPLATES: readonly CardTemplate[] = [
  card('lead', '导读卡', '开头说明阅读价值', '<section class="ts-lead-card">', '<p><span class="ts-card-label">导读</span></p>', '<p>把这里替换成文章的核心问题、适合谁读，以及读完能带走什么。</p>', '</section>'),
  card('divider', '分割线', '章节之间轻转场', '<hr class="ts-section-divider" />'),
  card('quote', '金句卡', '突出可传播观点', '<section class="ts-quote-card">', '<p>真正拉开差距的，不是更用力，而是换一个能产生复利的系统。</p>', '</section>'),
  card('callout', '重点提示', '放关键判断或避坑', '<section class="ts-callout">', '<p><span class="ts-card-label">重点</span></p>', '<p>把这里替换成一个真正重要的判断、提醒或方法原则。</p>', '</section>'),
  card('checklist', '清单卡', '方法步骤和检查项', '<section class="ts-checklist-card">', '<p><strong>你可以直接照做的 3 件事</strong></p>', '<ul>', '<li>第一件事：写清楚具体动作。</li>', '<li>第二件事：补上判断标准。</li>', '<li>第三件事：给出下一步行动。</li>', '</ul>', '</section>'),
  card('info', '信息卡', '补充背景或概念解释', '<section class="ts-info-card">', '<p><span class="ts-card-label">延伸</span></p>', '<p>把这里替换成必要的背景信息、概念解释或补充说明。</p>', '</section>'),
  card('warning', '避坑卡', '提示误区和风险边界', '<section class="ts-warning-card">', '<p><span class="ts-card-label">避坑</span></p>', '<p>把这里替换成读者最容易踩错的一点，以及正确判断方式。</p>', '</section>'),
  card('step', '步骤卡', '把建议变成流程', '<section class="ts-step-card">', '<p><span class="ts-card-label">行动步骤</span></p>', '<ol>', '<li>先明确目标和判断标准。</li>', '<li>再列出可以马上执行的小动作。</li>', '<li>最后设置一个复盘时间点。</li>', '</ol>', '</section>'),
  card('data', '数据卡', '突出关键数字', '<section class="ts-data-card">', '<p><strong>关键数字</strong></p>', '<p>把这里替换成一个真实、重要、能支撑观点的数据或时间成本变化。</p>', '</section>'),
  card('summary', '总结卡', '文末复盘核心结论', '<section class="ts-summary-card">', '<p><span class="ts-card-label">总结</span></p>', '<ol>', '<li>第一条核心结论。</li>', '<li>第二条关键启发。</li>', '<li>第三条行动建议。</li>', '</ol>', '</section>'),
  card('recommend', '推荐卡', '放延伸阅读方向', '<section class="ts-recommend-card">', '<p><strong>延伸阅读</strong></p>', '<ul>', '<li>下一篇可以继续拆：相关主题一。</li>', '<li>如果你关心实操，可以看：相关主题二。</li>', '</ul>', '</section>'),
  card('author', '作者卡', '说明作者定位', '<section class="ts-author-card">', '<p><strong>关于作者</strong></p>', '<p>把这里替换成你的账号定位、长期关注的问题，以及读者为什么值得继续关注。</p>', '</section>'),
  card('follow', '关注引导', '自然收尾引导关注', '<section class="ts-follow-card">', '<p><strong>喜欢这类内容，可以关注我。</strong></p>', '<p>我会继续分享更清醒、更可执行的内容创作和增长方法。</p>', '</section>'),
];

const DIVIDER_CLASS = 'ts-section-divider';

function quotedClassWith(classes: string): string {
  const word = `(?<![\\w-])(?:${classes})(?![\\w-])`;
  return `\\bclass\\s*=\\s*(?:"[^"]*${word}[^"]*"|'[^']*${word}[^']*')`;
}

const SECTION_CLASSES = COMPONENT_KINDS.filter((entry) => entry.kind !== 'divider')
  .map((entry) => entry.className)
  .join('|');
const COMPONENT_PATTERN = new RegExp(
  `<section\\b[^>]*${quotedClassWith(SECTION_CLASSES)}[^>]*>[\\s\\S]*?</section>` +
    `|<hr\\b[^>]*${quotedClassWith(DIVIDER_CLASS)}[^>]*?/?>`,
  'gi',
);

export interface ComponentMatch {
  start: number;
  end: number;
  html: string;
}

export function findComponents(text: string): ComponentMatch[] {
  return [...text.matchAll(COMPONENT_PATTERN)].map((match) => ({
    start: match.index,
    end: match.index + match[0].length,
    html: match[0],
  }));
}

const KINDS_BY_NAME: Readonly<Record<string, ComponentKind>> = Object.fromEntries(
  COMPONENT_KINDS.map((entry) => [entry.kind, entry]),
);

function emptyRecord(entry: ComponentKind, rawHtml: string): ArticleComponent {
  return { kind: entry.kind, className: entry.className, label: '', title: '', body: '', items: [], rawHtml };
}

// Parsed into an inert document: nothing in it loads, runs or reaches the page.
function firstElement(html: string): Element | null {
  return new DOMParser().parseFromString(html, 'text/html').body.firstElementChild;
}

function isTitleParagraph(paragraph: Element): boolean {
  const strong = paragraph.querySelector('strong');
  return strong !== null && elementText(strong) === elementText(paragraph);
}

export function parseComponent(html: string): ArticleComponent | null {
  if (html.includes(DIVIDER_CLASS)) return emptyRecord(KINDS_BY_NAME.divider, html);
  const element = firstElement(html);
  if (!element) return null;
  if (element.classList.contains('ts-ai-component')) {
    const design = readAiDesign(element);
    const entry = KINDS_BY_NAME[`ai-${design.type}`];
    return {
      ...emptyRecord(entry, html),
      title: design.primaryText,
      body: design.secondaryText,
      items: [...design.actions],
      listType: design.type === 'engagement' ? 'ul' : undefined,
      design,
    };
  }
  const entry = [...element.classList]
    .map((name) => COMPONENT_KINDS.find((candidate) => candidate.className === name && candidate.kind !== 'divider'))
    .find(Boolean);
  if (!entry) return null;
  const list = element.querySelector('ol, ul');
  const paragraphs = [...element.children].filter((child) => child.tagName === 'P');
  return {
    ...emptyRecord(entry, html),
    label: elementText(element.querySelector('.ts-card-label')),
    title: elementText(element.querySelector('strong')),
    body: paragraphs
      .filter((paragraph) => !paragraph.querySelector('.ts-card-label') && !isTitleParagraph(paragraph))
      .map(elementText)
      .join('\n'),
    items: list ? [...list.querySelectorAll('li')].map(elementText).filter(Boolean) : [],
    listType: list ? (list.tagName.toLowerCase() as ListTag) : entry.list,
  };
}

export function renderComponent(record: ArticleComponent): string {
  if (record.design) {
    return renderAiComponent(
      normalizeAiDesign(
        {
          ...record.design,
          primaryText: record.title,
          secondaryText: record.body,
          actions: record.items.length ? record.items : record.design.actions,
        },
        record.design.type,
      ),
    );
  }
  if (record.kind === 'divider') return `<hr class="${DIVIDER_CLASS}" />`;
  const entry: ComponentKind | undefined = KINDS_BY_NAME[record.kind];
  const parts = entry?.parts ?? [];
  const lines = [`<section class="${escapeHtml(entry?.className ?? record.className)}">`];
  if (parts.includes('label') && record.label.trim()) {
    lines.push(`<p><span class="ts-card-label">${escapeHtml(record.label.trim())}</span></p>`);
  }
  if (parts.includes('title') && record.title.trim()) {
    lines.push(`<p><strong>${escapeHtml(record.title.trim())}</strong></p>`);
  }
  if (parts.includes('body')) {
    for (const line of record.body.split('\n')) {
      if (line.trim()) lines.push(`<p>${escapeHtml(line.trim())}</p>`);
    }
  }
  if (parts.includes('list') && record.items.some((item) => item.trim())) {
    const tag = record.listType ?? entry?.list ?? 'ul';
    lines.push(`<${tag}>`, ...record.items.map((item) => `<li>${escapeHtml(item.trim())}</li>`), `</${tag}>`);
  }
  lines.push('</section>');
  return lines.join('\n');
}
