import type { AnchorHTMLAttributes } from 'react';
import Markdown, { type Components } from 'react-markdown';
import rehypeRaw from 'rehype-raw';
import rehypeSanitize from 'rehype-sanitize';
import { SafeLink } from './SafeLink';

// Raw HTML is parsed into the tree first and the tree is then cut down to the
// sanitiser's allow-list (no scripts, handlers, styles, frames or forms; only
// safe link and image protocols), so nothing from outside runs in the page.
const REHYPE_PLUGINS = [rehypeRaw, rehypeSanitize];

function MarkdownLink({ href, children, className }: AnchorHTMLAttributes<HTMLAnchorElement>) {
  return (
    <SafeLink href={href} className={className}>
      {children}
    </SafeLink>
  );
}

const COMPONENTS: Components = { a: MarkdownLink };

interface SafeMarkdownProps {
  text: string;
  className?: string;
}

// Markdown or HTML from outside (AI answers, feeds, release notes).
export function SafeMarkdown({ text, className }: SafeMarkdownProps) {
  return (
    <div className={className}>
      <Markdown rehypePlugins={REHYPE_PLUGINS} components={COMPONENTS}>
        {text}
      </Markdown>
    </div>
  );
}
