import { ALL_PLACEHOLDERS } from './publish_template';
import { readSimpleCommand, type ShellWord } from './shell_command';

// What of the user's template is secret, so that whatever of the publishing
// service's answer is shown or logged masks it: the service may echo the
// filled command. A webhook key travels in a header, the URL's query or
// path, `-u user:key`, `-b` cookies, or the JSON body.

const SECRET_MASK = '***';
const NON_SECRET_HEADERS = new Set(['content-type', 'accept', 'user-agent']);
const AUTH_SCHEMES = new Set(['bearer', 'basic', 'token']);
const MIN_SECRET_LENGTH = 4;
const SECRET_FIELD = /key|token|secret|passw|auth|credential|sign|session|cookie/i;
const DATA_OPTIONS = new Set(['-d', '--data', '--data-raw', '--data-binary', '--data-ascii', '--json']);

// A path segment that reads as a key rather than a name: long, or letters
// mixed with digits ("bot123:ABC", "T0001ABCD").
function isKeyLike(segment: string): boolean {
  return segment.length >= 16 || (segment.length >= 8 && /\d/.test(segment) && /[a-z]/i.test(segment));
}

function urlSecrets(text: string): string[] {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return [];
  }
  const path = url.pathname.split('/').filter(isKeyLike);
  return [...url.searchParams.values(), ...path, url.password];
}

function headerSecrets(header: string): string[] {
  const colon = header.indexOf(':');
  const name = header.slice(0, colon).trim().toLowerCase();
  if (colon < 0 || NON_SECRET_HEADERS.has(name)) return [];
  const value = header.slice(colon + 1).trim();
  if (name === 'cookie') return [value, ...cookieSecrets(value)];
  // "Bearer KEY": the key alone is what an answer may echo.
  return [value, ...value.split(/\s+/).filter((word) => !AUTH_SCHEMES.has(word.toLowerCase()))];
}

function userSecrets(user: string): string[] {
  const colon = user.indexOf(':');
  return colon < 0 ? [] : [user, user.slice(colon + 1)];
}

// `-b 'a=1; b=2'` sends cookies; `-b file` names a file to read them from.
function cookieSecrets(cookies: string): string[] {
  return cookies.split(';').flatMap((pair) => {
    const equals = pair.indexOf('=');
    return equals < 0 ? [] : [pair.slice(equals + 1).trim()];
  });
}

// The string values under secret-looking names of the body's JSON, and the
// secrets of its URLs; the placeholders read as null.
function bodySecrets(data: string): string[] {
  let body: unknown;
  try {
    body = JSON.parse(data.replace(ALL_PLACEHOLDERS, 'null'));
  } catch {
    return [];
  }
  const found: string[] = [];
  const pending: [string, unknown][] = [['', body]];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    const [name, value] = next;
    if (typeof value === 'string') found.push(...(SECRET_FIELD.test(name) ? [value] : []), ...urlSecrets(value));
    else if (typeof value === 'object' && value !== null) pending.push(...Object.entries(value));
  }
  return found;
}

const OPTION_SECRETS: ReadonlyArray<[readonly string[], (value: string) => string[]]> = [
  [['-H', '--header'], headerSecrets],
  [['-u', '--user'], userSecrets],
  [['-b', '--cookie'], cookieSecrets],
  [['--oauth2-bearer'], (token) => [token]],
];

// The secrets an option word carries with its value: the next word, or the
// rest of a short option's word ("-uuser:key").
function optionSecrets(word: string, next: string | undefined): string[] {
  for (const [names, secrets] of OPTION_SECRETS) {
    if (names.includes(word)) return next === undefined ? [] : secrets(next);
    const short = names.find((name) => name.length === 2 && word.length > 2 && word.startsWith(name));
    if (short !== undefined) return secrets(word.slice(2));
  }
  return DATA_OPTIONS.has(word) && next !== undefined ? bodySecrets(next) : [];
}

export function templateSecrets(template: string): string[] {
  const words = (readSimpleCommand(template)?.words ?? []).map((word: ShellWord) => word.value);
  const found = words.flatMap((word, at) => [
    ...optionSecrets(word, words[at + 1]),
    ...(/^https?:\/\//i.test(word) ? urlSecrets(word) : []),
  ]);
  const secrets = found.filter((value) => value.length >= MIN_SECRET_LENGTH);
  // Longest first, so that a value is masked whole before a part of it.
  return [...new Set(secrets)].sort((a, b) => b.length - a.length);
}

export function maskTemplateSecrets(text: string, secrets: readonly string[]): string {
  return secrets.reduce((masked, secret) => masked.split(secret).join(SECRET_MASK), text);
}
