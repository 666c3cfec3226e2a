import type { AnchorHTMLAttributes, CSSProperties, Ref } from 'react';
import Markdown, { type Components } from 'react-markdown';
import { BASIC_ALLOW_LIST, type MarkdownAllowList } from './markdown_allow_lists';
import { SafeLink } from './SafeLink';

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
  allowList?: MarkdownAllowList;
  as?: 'div' | 'article';
  style?: CSSProperties;
  ref?: Ref<HTMLElement>;
}

// Markdown or HTML from outside (AI answers, feeds, release notes, articles),
// cut down to an allow-list so that nothing from outside runs in the page.
export function SafeMarkdown({ text, className, allowList = BASIC_ALLOW_LIST, as: Container = 'div', style, ref }: SafeMarkdownProps) {
  return (
    <Container className={className} style={style} ref={ref as Ref<HTMLDivElement>}>
      <Markdown rehypePlugins={allowList.rehypePlugins} urlTransform={allowList.urlTransform} components={COMPONENTS}>
        {text}
      </Markdown>
    </Container>
  );
}
