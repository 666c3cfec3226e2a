// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { normalizeAiDesign } from './ai_design';
import { inlineAiComponent } from './inline_ai';

function shown(raw: Record<string, unknown>) {
  const html = inlineAiComponent(normalizeAiDesign(raw));
  const section = new DOMParser().parseFromString(html, 'text/html').body.firstElementChild!;
  return { html, section, spans: [...section.querySelectorAll('span')].map((span) => span.textContent) };
}

describe('inlineAiComponent', () => {
  it.each([
    { label: 'a bracket follow prompt', raw: { type: 'follow', layout: 'bracket', primaryText: '' }, spans: ['{', '点击蓝字 关注我们', '}'] },
    { label: 'an arrow follow prompt', raw: { type: 'follow', primaryText: '<关注>' }, spans: ['→', '<关注>', '←'] },
    { label: 'a leaf divider with a label', raw: { type: 'divider', layout: 'leaf_line', primaryText: '下一节' }, spans: ['', '叶', '下一节', '叶', ''] },
    { label: 'a flower divider', raw: { type: 'divider', motif: 'flower' }, spans: ['', '花', '花', ''] },
    {
      label: 'an engagement row with five actions shows four',
      raw: { type: 'engagement', actions: ['a', 'b', 'c', 'd', 'e'] },
      spans: ['赞a', '赞', 'a', '享b', '享', 'b', '藏c', '藏', 'c', '看d', '看', 'd'],
    },
  ])('$label', ({ raw, spans }) => {
    expect(shown(raw).spans).toEqual(spans);
  });

  it('spells out its look in style attributes only, with the design colours and alignment', () => {
    const { html, section } = shown({ type: 'follow', accent: '#112233', soft: '#445566', ink: '#778899', align: 'left', primaryText: '"x" & y' });
    expect(html).not.toMatch(/class=|var\(|--ts-ai/);
    expect(html).toContain('&quot;x&quot; &amp; y');
    expect(section.getAttribute('style')).toBe(
      'display:block;box-sizing:border-box;margin:24px 0;padding:18px 20px;color:#778899;text-align:left;font-size:15px;line-height:1.75;overflow-wrap:anywhere',
    );
    expect(section.querySelectorAll('span')[1].getAttribute('style')).toBe(
      'display:inline-block;color:#778899;font-size:16px;font-weight:700;line-height:1.65;vertical-align:middle;padding:8px 18px;background:#445566;border:1px solid #112233;border-radius:999px',
    );
  });
});
