import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { safeWebUrl } from './safe_url';
import { SafeLink } from './SafeLink';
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
