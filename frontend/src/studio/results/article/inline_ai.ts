import { displayedActions, dividerDecoration, followDecorations, normalizeAiDesign, actionIcon, AI_DESIGN_DEFAULTS, type AiComponentDesign } from './ai_design';
import { escapeHtml } from './html_text';

// The AI components as plain inline-styled HTML for pasting: a publishing
// platform's editor keeps style attributes but drops style sheets, custom
// properties and flex layouts, so every piece spells out its own look.

function styles(...declarations: string[]): string {
  return declarations.join(';');
}

function span(style: string, content: string): string {
  return `<span style="${style}">${content}</span>`;
}

function paragraph(style: string, content: string): string {
  return `<p style="${style}">${content}</p>`;
}

export function inlineAiComponent(value: AiComponentDesign): string {
  const design = normalizeAiDesign(value, value.type);
  const { accent: a, soft: s, ink: i, align: l } = design;
  const base = styles('display:block', 'box-sizing:border-box', 'margin:24px 0', 'padding:18px 20px', `color:${i}`, `text-align:${l}`, 'font-size:15px', 'line-height:1.75', 'overflow-wrap:anywhere');
  const primary = styles('display:inline-block', `color:${i}`, 'font-size:16px', 'font-weight:700', 'line-height:1.65', 'vertical-align:middle');
  const secondary = styles('color:#64748b', 'font-size:14px', 'line-height:1.75', 'margin:8px 0 0');
  const primaryText = escapeHtml(design.primaryText);
  const secondaryText = escapeHtml(design.secondaryText);

  if (design.type === 'divider') {
    const line = span(`display:inline-block;width:26%;max-width:120px;border-top:2px solid ${a};vertical-align:middle`, '');
    const deco = span(`display:inline-block;margin:0 10px;color:${a};font-weight:700;vertical-align:middle`, escapeHtml(dividerDecoration(design)));
    const label = primaryText ? span(`${primary};color:${a};font-size:14px`, primaryText) : '';
    return `<section style="${base};padding:14px 0">${paragraph(`margin:0;text-align:${l};line-height:1.6`, line + deco + label + deco + line)}</section>`;
  }
  if (design.type === 'engagement') {
    const actions = displayedActions(design)
      .map((action, position) =>
        span(
          `display:inline-block;box-sizing:border-box;margin:4px 6px;padding:7px 12px;border:1px solid ${a};border-radius:999px;background:#ffffff;color:${i};font-weight:700;line-height:1.4`,
          span(`display:inline-block;width:24px;height:24px;margin-right:6px;border-radius:50%;background:${a};color:#ffffff;text-align:center;line-height:24px;font-size:12px;vertical-align:middle`, actionIcon(position)) +
            span('vertical-align:middle', escapeHtml(action)),
        ),
      )
      .join('');
    return (
      `<section style="${base};background:${s};border:1px solid ${a};border-radius:10px">` +
      (primaryText ? paragraph(`${primary};display:block;margin:0 0 12px`, primaryText) : '') +
      paragraph(`margin:0;text-align:${l}`, actions) +
      (secondaryText ? paragraph(secondary, secondaryText) : '') +
      '</section>'
    );
  }
  const [left, right] = followDecorations(design);
  const decoration = 'color:' + a + ';font-size:20px;font-weight:700;vertical-align:middle';
  return (
    `<section style="${base}">` +
    paragraph(
      `margin:0;text-align:${l}`,
      span(`display:inline-block;margin-right:10px;${decoration}`, escapeHtml(left)) +
        span(`${primary};padding:8px 18px;background:${s};border:1px solid ${a};border-radius:999px`, primaryText || escapeHtml(AI_DESIGN_DEFAULTS.follow.primaryText)) +
        span(`display:inline-block;margin-left:10px;${decoration}`, escapeHtml(right)),
    ) +
    (secondaryText ? paragraph(`${secondary};text-align:${l}`, secondaryText) : '') +
    '</section>'
  );
}
