import { readAiDesign } from './ai_design';
import { inlineAiComponent } from './inline_ai';
import type { PastedSource } from './pasted_images';

// The rendered article as HTML whose every element carries its computed look
// in its own style attribute, so that it survives pasting into an editor that
// drops style sheets.

export const STYLED_COPY_PROPERTIES = [
  'display', 'box-sizing', 'margin-top', 'margin-bottom', 'padding', 'padding-top', 'padding-right', 'padding-bottom',
  'padding-left', 'color', 'background', 'background-color', 'border', 'border-top', 'border-right', 'border-bottom',
  'border-left', 'border-radius', 'box-shadow', 'font-family', 'font-size', 'font-weight', 'font-style', 'line-height',
  'letter-spacing', 'text-align', 'text-decoration', 'white-space', 'overflow', 'overflow-wrap', 'word-break',
  'list-style-type', 'list-style-position', 'vertical-align',
] as const;

function inlineComputedStyle(shown: Element, copy: HTMLElement): void {
  const computed = getComputedStyle(shown);
  copy.setAttribute(
    'style',
    STYLED_COPY_PROPERTIES.map((name) => [name, computed.getPropertyValue(name)])
      .filter(([, value]) => value !== '')
      .map(([name, value]) => `${name}:${value};`)
      .join(''),
  );
  const tag = copy.tagName;
  if (tag === 'IMG' || tag === 'TABLE') Object.assign(copy.style, { width: '100%', maxWidth: '100%' });
  if (tag === 'IMG') Object.assign(copy.style, { height: 'auto', display: 'block' });
  if (tag === 'HR' && copy.classList.contains('ts-section-divider')) {
    Object.assign(copy.style, { width: '72%', maxWidth: '420px', marginLeft: 'auto', marginRight: 'auto' });
  }
}

// The displayed tree and its clone are walked together, children paired by
// position: the clone has no layout of its own to compute a style from.
function inlineTree(shown: Element, copy: HTMLElement): void {
  inlineComputedStyle(shown, copy);
  const copies = [...copy.children];
  [...shown.children].forEach((child, position) => {
    const twin = copies[position];
    if (twin instanceof HTMLElement) inlineTree(child, twin);
  });
}

// The design is read from the component's data attributes, which the
// inlining above leaves as they are.
function replaceAiComponents(copy: HTMLElement): void {
  for (const component of copy.querySelectorAll('.ts-ai-component')) {
    const template = document.createElement('template');
    template.innerHTML = inlineAiComponent(readAiDesign(component));
    component.replaceWith(template.content);
  }
}

// Each picture takes the address a paste target can load, one after the
// other (the sources share a size budget); one without any is left out.
async function pastePictures(copy: HTMLElement, sourceOf: PastedSource): Promise<void> {
  for (const picture of copy.querySelectorAll('img')) {
    const source = await sourceOf(picture.getAttribute('src') ?? '');
    if (source) picture.setAttribute('src', source);
    else picture.remove();
  }
}

export interface StyledArticle {
  // Ready once the pictures have their paste addresses.
  html: Promise<string>;
  text: string;
}

// The styles are read now, from the article as drawn; the pictures follow.
export function styledArticle(container: HTMLElement, sourceOf: PastedSource): StyledArticle {
  const copy = container.cloneNode(true) as HTMLElement;
  inlineTree(container, copy);
  replaceAiComponents(copy);
  Object.assign(copy.style, { width: '100%', maxWidth: 'none', margin: '0', boxSizing: 'border-box' });
  const html = pastePictures(copy, sourceOf).then(() => copy.outerHTML);
  return { html, text: container.innerText ?? container.textContent ?? '' };
}

// Typed items carry the HTML; a clipboard without them gets the plain text.
// The write is asked for within the user's click, the HTML handed over as a
// promise: a clipboard asked after an await may refuse it.
export async function writeStyledArticle(article: StyledArticle, clipboard: Clipboard = navigator.clipboard): Promise<void> {
  if (typeof ClipboardItem !== 'undefined' && typeof clipboard.write === 'function') {
    await clipboard.write([
      new ClipboardItem({
        'text/html': article.html.then((html) => new Blob([html], { type: 'text/html' })),
        'text/plain': new Blob([article.text], { type: 'text/plain' }),
      }),
    ]);
    return;
  }
  await clipboard.writeText(article.text);
}
