// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { AI_DESIGN_DEFAULTS, AI_LAYOUTS, normalizeAiDesign, parseAiDesignAnswer, renderAiComponent, type AiComponentType } from './ai_design';
import { CARD_TEMPLATES, findComponents, parseComponent, renderComponent } from './components';
import { escapeHtml } from './html_text';

describe('card templates', () => {
  it.each(CARD_TEMPLATES.map((template) => ({ id: template.id, html: template.html })))(
    '$id is found whole, read and written back unchanged',
    ({ id, html }) => {
      const text = `前文\n\n${html}\n\n后文`;
      expect(findComponents(text)).toEqual([{ start: 4, end: 4 + html.length, html }]);
      const record = parseComponent(html);
      expect(record?.kind).toBe(id);
      expect(renderComponent(record!)).toBe(html);
    },
  );

  it('reads the parts of a card', () => {
    expect(parseComponent(CARD_TEMPLATES.find((template) => template.id === 'step')!.html)).toMatchObject({
      label: '行动步骤',
      title: '',
      body: '',
      items: ['先明确目标和判断标准。', '再列出可以马上执行的小动作。', '最后设置一个复盘时间点。'],
      listType: 'ol',
    });
  });
});

describe('findComponents', () => {
  it.each([
    { label: 'a section of another class stays text', text: '<section class="ts-note"><p>x</p></section>', want: [] },
    { label: 'a class only beginning like a card is no card', text: '<section class="ts-lead-card-x">x</section>', want: [] },
    {
      label: 'single quotes, other classes and upper case',
      text: "<SECTION id=a class='wide ts-callout'>x</SECTION>",
      want: ["<SECTION id=a class='wide ts-callout'>x</SECTION>"],
    },
    {
      label: 'a divider with or without the slash, between two cards',
      text: '<hr class="ts-section-divider">a<section class="ts-quote-card">q</section><hr class="ts-section-divider" />',
      want: ['<hr class="ts-section-divider">', '<section class="ts-quote-card">q</section>', '<hr class="ts-section-divider" />'],
    },
    { label: 'a section ends at the first closing tag', text: '<section class="ts-info-card">a</section>b</section>', want: ['<section class="ts-info-card">a</section>'] },
  ])('$label', ({ text, want }) => {
    expect(findComponents(text).map((match) => match.html)).toEqual(want);
  });
});

describe('parseComponent and renderComponent', () => {
  it('reads a card without a label line as an empty label, and writing a label adds the chip line', () => {
    const record = parseComponent('<section class="ts-info-card"><p>正文一</p>\n<p>  正文\n 二 </p></section>')!;
    expect(record).toMatchObject({ kind: 'info', label: '', body: '正文一\n正文 二' });
    expect(renderComponent({ ...record, label: ' 注意 ' })).toBe(
      '<section class="ts-info-card">\n<p><span class="ts-card-label">注意</span></p>\n<p>正文一</p>\n<p>正文 二</p>\n</section>',
    );
  });

  it.each([
    { label: 'blank list items write no list', items: [' ', ''], title: 'T', want: '<section class="ts-checklist-card">\n<p><strong>T</strong></p>\n</section>' },
    {
      label: 'a title with markup is escaped',
      items: ['a<b'],
      title: '"x" <y> & z',
      want: '<section class="ts-checklist-card">\n<p><strong>&quot;x&quot; &lt;y&gt; &amp; z</strong></p>\n<ul>\n<li>a&lt;b</li>\n</ul>\n</section>',
    },
  ])('$label', ({ items, title, want }) => {
    const record = parseComponent(CARD_TEMPLATES.find((template) => template.id === 'checklist')!.html)!;
    expect(renderComponent({ ...record, title, items })).toBe(want);
  });

  it('reads no component from markup that is none', () => {
    expect(parseComponent('<section class="ts-note">x</section>')).toBeNull();
    expect(parseComponent('plain text')).toBeNull();
  });

});

describe('AI components', () => {
  const everyLayout = (Object.keys(AI_LAYOUTS) as AiComponentType[]).flatMap((type) =>
    AI_LAYOUTS[type].map((layout) => ({ type, layout })),
  );

  it.each(everyLayout)('$type $layout is found, read and written back unchanged', ({ type, layout }) => {
    const html = renderAiComponent(normalizeAiDesign({ type, layout, motif: 'flower', density: 'rich', align: 'left' }));
    expect(findComponents(`x ${html} y`).map((match) => match.html)).toEqual([html]);
    const record = parseComponent(html)!;
    expect(record.kind).toBe(`ai-${type}`);
    expect(record.design).toMatchObject({ type, layout, motif: 'flower', density: 'rich', align: 'left' });
    expect(renderComponent(record)).toBe(html);
  });

  it('writes edited texts back escaped, and an engagement row with its action icons', () => {
    const record = parseComponent(renderAiComponent(AI_DESIGN_DEFAULTS.engagement))!;
    const html = renderComponent({ ...record, title: '<b>"赞"</b>', items: ['一', '二', '三', '四'] });
    expect(html).toContain('<p class="ts-ai-primary">&lt;b&gt;&quot;赞&quot;&lt;/b&gt;</p>');
    expect(html).toContain('data-ai-actions="一|二|三|四"');
    expect([...html.matchAll(/ts-ai-action-icon">(.)</g)].map((match) => match[1])).toEqual(['赞', '享', '藏', '看']);
    expect(parseComponent(html)?.title).toBe('<b>"赞"</b>');
  });

  it('writes the design into classes, the three colour properties and data attributes', () => {
    expect(renderAiComponent(AI_DESIGN_DEFAULTS.divider).split('\n')).toEqual([
      '<section class="ts-ai-component ts-ai-divider ts-ai-layout-stars-path ts-ai-motif-sparkle ts-ai-density-light ts-ai-align-center" ' +
        'style="--ts-ai-accent:#F5C84B;--ts-ai-soft:#FFF7D8;--ts-ai-ink:#3A3328" data-ai-type="divider" data-ai-layout="stars_path" ' +
        'data-ai-motif="sparkle" data-ai-accent="#F5C84B" data-ai-soft="#FFF7D8" data-ai-ink="#3A3328" data-ai-density="light" ' +
        'data-ai-align="center" data-ai-actions="">',
      '<div class="ts-ai-divider-wrap">',
      '<span class="ts-ai-line"></span>',
      '<span class="ts-ai-deco">✦</span>',
      '<span class="ts-ai-deco">✦</span>',
      '<span class="ts-ai-line"></span>',
      '</div>',
      '</section>',
    ]);
  });
});

describe('normalizeAiDesign', () => {
  it.each([
    { label: 'not an object', raw: 'x', fallback: 'divider' as const, want: AI_DESIGN_DEFAULTS.divider },
    { label: 'a known type wins over the fallback', raw: { type: ' Engagement ' }, fallback: 'follow' as const, want: AI_DESIGN_DEFAULTS.engagement },
    { label: 'layout in capitals with hyphens', raw: { layout: 'Arrow-Banner' }, fallback: 'follow' as const, want: { layout: 'arrow_banner' } },
    { label: 'a layout of another type', raw: { layout: 'leaf_line' }, fallback: 'follow' as const, want: { layout: 'arrow_banner' } },
    { label: 'an unknown motif', raw: { motif: 'dragon' }, fallback: 'follow' as const, want: { motif: 'minimal' } },
    {
      label: 'six actions keep four, blanks dropped',
      raw: { actions: [' a ', '', 'b', 3, 'c', 'd', 'e'] },
      fallback: 'engagement' as const,
      want: { actions: ['a', 'b', '3', 'c'] },
    },
    {
      label: 'snake case texts before camel case, an empty one kept empty',
      raw: { primary_text: ' p ', primaryText: 'no', secondaryText: '' },
      fallback: 'follow' as const,
      want: { primaryText: 'p', secondaryText: '' },
    },
    {
      label: 'only six-digit hex colours, density and alignment from their lists',
      raw: { accent: ' #a1b2c3 ', soft: 'red', ink: '#fff', density: 'RICH', align: 'Left' },
      fallback: 'follow' as const,
      want: { accent: '#a1b2c3', soft: '#EAF3FF', ink: '#243244', density: 'rich', align: 'left' },
    },
    { label: 'an unknown density', raw: { density: 'heavy', align: 'right' }, fallback: 'divider' as const, want: { density: 'medium', align: 'center' } },
  ])('$label', ({ raw, fallback, want }) => {
    expect(normalizeAiDesign(raw, fallback)).toMatchObject(want);
  });
});

describe('parseAiDesignAnswer', () => {
  it.each([
    { label: 'JSON wrapped in prose', answer: '好的：{"layout":"bracket","primary_text":"关注"} 希望喜欢', want: { type: 'follow', layout: 'bracket', primaryText: '关注' } },
    { label: 'no JSON at all', answer: '抱歉，我做不到', want: AI_DESIGN_DEFAULTS.follow },
    { label: 'broken JSON', answer: '{"layout":', want: AI_DESIGN_DEFAULTS.follow },
  ])('$label', ({ answer, want }) => {
    expect(parseAiDesignAnswer(answer, 'follow')).toMatchObject(want);
  });
});

describe('escapeHtml', () => {
  it.each([
    { input: 'a & b', want: 'a &amp; b' },
    { input: '&lt;', want: '&amp;lt;' },
    { input: '<p class="x">', want: '&lt;p class=&quot;x&quot;&gt;' },
    { input: "it's", want: "it's" },
  ])('$input', ({ input, want }) => {
    expect(escapeHtml(input)).toBe(want);
  });
});
