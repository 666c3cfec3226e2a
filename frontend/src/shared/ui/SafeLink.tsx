import type { AnchorHTMLAttributes } from 'react';
import { safeWebUrl } from './safe_url';

interface SafeLinkProps extends Omit<AnchorHTMLAttributes<HTMLAnchorElement>, 'href' | 'target' | 'rel'> {
  href: unknown;
}

// A link from outside: an http or https address opens in a new window (the
// shell hands it to the system's browser); anything else is shown as text.
export function SafeLink({ href, children, ...rest }: SafeLinkProps) {
  const url = safeWebUrl(href);
  if (url === null) return <span className={rest.className}>{children}</span>;
  return (
    <a {...rest} href={url} target="_blank" rel="noopener noreferrer">
      {children}
    </a>
  );
}
