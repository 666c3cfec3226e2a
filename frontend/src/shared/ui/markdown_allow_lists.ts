import { defaultUrlTransform, type Options as MarkdownOptions, type UrlTransform } from 'react-markdown';
import rehypeRaw from 'rehype-raw';
import { convertLocalPath } from '../bridge/file_sources';
import rehypeSanitize, { defaultSchema, type Options as SanitizeSchema } from 'rehype-sanitize';

// What SafeMarkdown lets through. Raw HTML is parsed into the tree first and
// the tree is then cut down to the allow-list; the URL check runs last, on
// every link and image address that survived.
export interface MarkdownAllowList {
  rehypePlugins: MarkdownOptions['rehypePlugins'];
  urlTransform: UrlTransform;
}

// Text from outside in general: the sanitiser's standard list (no scripts,
// handlers, styles, frames or forms; only safe link and image protocols).
export const BASIC_ALLOW_LIST: MarkdownAllowList = {
  rehypePlugins: [rehypeRaw, [rehypeSanitize, defaultSchema]],
  urlTransform: defaultUrlTransform,
};

// Articles: Markdown elements plus the sections, spans and tables the cards
// and AI components are made of. The only inline style kept is the AI
// components' three colour properties, and only as hex colours, so no
// element can move out of the article or cover the page.
const AI_COLOUR_STYLE = /^\s*(?:--ts-ai-(?:accent|soft|ink)\s*:\s*#[0-9a-f]{3,8}\s*(?:;\s*|$))*$/i;
const AI_DATA_ATTRIBUTES = ['Type', 'Layout', 'Motif', 'Accent', 'Soft', 'Ink', 'Density', 'Align', 'Actions', 'Primary', 'Secondary'];

const ARTICLE_SCHEMA: SanitizeSchema = {
  tagNames: [
    'p', 'br', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'ul', 'ol', 'li', 'em', 'strong', 'b', 'i', 's', 'del',
    'sub', 'sup', 'code', 'pre', 'a', 'img', 'hr', 'section', 'div', 'span',
    'table', 'caption', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td',
  ],
  attributes: {
    '*': ['className', ...AI_DATA_ATTRIBUTES.map((name) => `dataAi${name}`), ['style', AI_COLOUR_STYLE]],
    a: ['href'],
    img: ['src', 'alt'],
  },
  protocols: { href: ['http', 'https'], src: ['http', 'https', 'data', 'asset', 'file'] },
  strip: ['script', 'style', 'iframe', 'object', 'template', 'textarea', 'noscript', 'title'],
  clobber: [],
};

// A local file is shown only through the shell's asset URL, which serves the
// app's own cache and nothing else; outside the shell it is dropped.
function localFileAsset(url: string): string | null {
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'file:' && !parsed.host ? convertLocalPath(decodeURIComponent(parsed.pathname)) : null;
  } catch {
    return null;
  }
}

function articleUrl(url: string, key: string): string | null {
  const value = url.trim();
  if (key === 'src' && (/^data:image\//i.test(value) || /^asset:\/\/localhost\//i.test(value))) return value;
  if (key === 'src' && /^file:/i.test(value)) return localFileAsset(value);
  return /^https?:\/\//i.test(value) ? defaultUrlTransform(value) : null;
}

export const ARTICLE_ALLOW_LIST: MarkdownAllowList = {
  rehypePlugins: [rehypeRaw, [rehypeSanitize, ARTICLE_SCHEMA]],
  urlTransform: articleUrl,
};
