import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, removeFakeShell } from '../../test_support/fake_shell';
import { safeWebUrl } from './safe_url';
import { SafeLink } from './SafeLink';
import { ARTICLE_ALLOW_LIST } from './markdown_allow_lists';
import { SafeMarkdown } from './SafeMarkdown';

afterEach(cleanup);

describe('safeWebUrl', () => {
  it.each([
    { input: 'https://a.example/x?y=1', want: 'https://a.example/x?y=1' },
    { input: 'HTTP://A.EXAMPLE', want: 'http://a.example/' },
    { input: 'javascript:alert(1)', want: null },
    { input: 'JaVaScRiPt:alert(1)', want: null },
    { input: '\u0000javascript:alert(1)', want: null },
    { input: ' java\tscript:alert(1)', want: null },
    { input: 'data:text/html,<script>alert(1)</script>', want: null },
    { input: 'file:///etc/passwd', want: null },
    { input: 'asset://localhost/%2Fetc%2Fpasswd', want: null },
    { input: 'tessellarium://localhost/index.html', want: null },
    { input: '//a.example/x', want: null },
    { input: '/relative', want: null },
    { input: 42, want: null },
  ])('$input', ({ input, want }) => {
    expect(safeWebUrl(input)).toBe(want);
  });
});

describe('SafeLink', () => {
  it('opens a web address in a new window without an opener, and shows anything else as text', () => {
    const { container } = render(
      <p>
        <SafeLink href="https://a.example/">web</SafeLink>
        <SafeLink href="javascript:alert(1)">script</SafeLink>
      </p>,
    );
    const links = [...container.querySelectorAll('a')];
    expect(links.map((link) => [link.textContent, link.getAttribute('href'), link.target, link.rel])).toEqual([
      ['web', 'https://a.example/', '_blank', 'noopener noreferrer'],
    ]);
    expect(container.textContent).toBe('webscript');
  });
});

describe('SafeMarkdown', () => {
  function rendered(text: string): HTMLElement {
    return render(<SafeMarkdown text={text} />).container;
  }

  it.each([
    { label: 'a script element', text: 'a<script>window.hit = 1</script>b' },
    { label: 'an event handler', text: '<img src="https://a.example/i.png" onerror="window.hit = 1">' },
    { label: 'a Markdown link to script', text: '[x](javascript:window.hit=1)' },
    { label: 'a raw link to script', text: '<a href="javascript:window.hit=1">x</a>' },
    { label: 'a frame', text: '<iframe src="https://a.example/"></iframe>' },
    { label: 'a form', text: '<form action="https://a.example/"><button>go</button></form>' },
    { label: 'a style element', text: '<style>body{display:none}</style>' },
    { label: 'an inline style', text: '<p style="position:fixed;inset:0">cover</p>' },
    { label: 'an object', text: '<object data="https://a.example/x.swf"></object>' },
  ])('removes $label', ({ text }) => {
    const container = rendered(text);
    const html = container.innerHTML.toLowerCase();
    for (const banned of ['<script', 'onerror', 'javascript:', '<iframe', '<form', '<style', 'style=', '<object']) {
      expect(html).not.toContain(banned);
    }
  });

  it('keeps Markdown, allowed raw HTML and web links', () => {
    const container = rendered('**bold** <em>raw</em>\n\n[site](https://a.example/p) <a href="http://b.example/">b</a>');
    expect(container.querySelector('strong')?.textContent).toBe('bold');
    expect(container.querySelector('em')?.textContent).toBe('raw');
    expect([...container.querySelectorAll('a')].map((link) => [link.getAttribute('href'), link.target])).toEqual([
      ['https://a.example/p', '_blank'],
      ['http://b.example/', '_blank'],
    ]);
  });
});

describe('SafeMarkdown with the article allow-list', () => {
  function rendered(text: string): HTMLElement {
    return render(<SafeMarkdown text={text} allowList={ARTICLE_ALLOW_LIST} />).container;
  }

  it.each([
    { label: 'a script element', text: 'a<script>window.hit = 1</script>b', banned: ['<script', 'window.hit'] },
    { label: 'an image handler', text: '<img src="https://a.example/i.png" onerror="window.hit = 1">', banned: ['onerror'] },
    { label: 'a frame with its own document', text: '<iframe srcdoc="<script>parent.hit=1</script>"></iframe>', banned: ['<iframe', 'srcdoc', 'hit'] },
    { label: 'a raw link to script', text: '<a href="javascript:window.hit=1">x</a>', banned: ['javascript:', '<a'] },
    { label: 'a Markdown link to script', text: '[x](JaVaScRiPt:window.hit=1)', banned: ['javascript:', '<a'] },
    { label: 'a style element', text: '<style>body{display:none}</style>', banned: ['<style', 'display:none'] },
    { label: 'a fixed overlay', text: '<section class="ts-lead-card" style="position:fixed;inset:0">x</section>', banned: ['style=', 'fixed'] },
    {
      label: 'other declarations beside the AI colours',
      text: '<section style="--ts-ai-accent:#123456;position:fixed">x</section>',
      banned: ['style=', 'fixed'],
    },
    { label: 'a colour that is no hex', text: '<section style="--ts-ai-ink:url(https://a.example/t)">x</section>', banned: ['style=', 'url('] },
    { label: 'a local file image', text: '<img src="file:///etc/passwd">', banned: ['file:', 'src='] },
    { label: 'a data image that is no image', text: '<img src="data:text/html,<b>x</b>">', banned: ['data:', 'src='] },
    { label: 'a relative image', text: '![x](/etc/passwd)', banned: ['passwd', 'src='] },
    { label: 'a base, form and link element', text: '<base href="https://a.example/"><form><input></form><link rel="stylesheet" href="https://a.example/s.css">', banned: ['<base', '<form', '<input', '<link'] },
    { label: 'other data attributes and ids', text: '<div data-x="1" id="app" data-ai-type="follow">x</div>', banned: ['data-x', 'id='] },
  ])('removes $label', ({ text, banned }) => {
    const html = rendered(text).innerHTML.toLowerCase();
    for (const word of banned) expect(html).not.toContain(word);
  });

  it('keeps asset and data images, web links, cards and the AI components’ design', () => {
    const container = rendered(
      [
        '<section class="ts-lead-card"><p><span class="ts-card-label">导读</span></p></section>',
        '<section class="ts-ai-component ts-ai-follow" style="--ts-ai-accent:#4F8DF7;--ts-ai-soft:#EAF3FF;--ts-ai-ink:#243244" data-ai-type="follow" data-ai-actions="a|b"><span class="ts-ai-primary">关注</span></section>',
        '',
        '![图](asset://localhost/%2Fcache%2Fa.png) <img src="data:image/png;base64,AAAA" alt="点"> [站](https://a.example/)',
      ].join('\n'),
    );
    expect(container.querySelector('.ts-lead-card .ts-card-label')?.textContent).toBe('导读');
    const ai = container.querySelector<HTMLElement>('.ts-ai-component')!;
    expect(['accent', 'soft', 'ink'].map((name) => ai.style.getPropertyValue(`--ts-ai-${name}`))).toEqual(['#4F8DF7', '#EAF3FF', '#243244']);
    expect([ai.dataset.aiType, ai.dataset.aiActions]).toEqual(['follow', 'a|b']);
    expect([...container.querySelectorAll('img')].map((image) => [image.getAttribute('src'), image.alt])).toEqual([
      ['asset://localhost/%2Fcache%2Fa.png', '图'],
      ['data:image/png;base64,AAAA', '点'],
    ]);
    expect(container.querySelector('a')?.getAttribute('href')).toBe('https://a.example/');
  });

  it('shows a local file image through its asset URL inside the shell only', () => {
    installFakeShell(() => null);
    try {
      const inShell = rendered('<img src="file:///cache/a%20b.png"><img src="file://host/share/x.png">');
      expect([...inShell.querySelectorAll('img')].map((image) => image.getAttribute('src'))).toEqual([
        'asset://localhost/%2Fcache%2Fa%20b.png',
        null,
      ]);
    } finally {
      removeFakeShell();
    }
  });
});
