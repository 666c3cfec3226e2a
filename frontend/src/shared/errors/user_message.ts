import i18next from 'i18next';

// Read when shown, so that they follow the UI's language.
export const defaultFallback = () => i18next.t('errorRequestFailed');
export const badGatewayText = () => i18next.t('errorBadGateway');
export const gatewayTimeoutText = () => i18next.t('errorGatewayTimeout');

const TOOL_FAILED = 'tool_failed:';
const MAX_UNWRAP_PASSES = 4;
// A caught value can be a cyclic object; flattening stops this deep so that
// building an error line never overflows the stack.
const MAX_FLATTEN_DEPTH = 8;

export class ApiError extends Error {
  readonly status: number;
  readonly payload: unknown;

  constructor(message: string, status: number, payload: unknown) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.payload = payload;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function flatten(value: unknown, depth: number): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (depth >= MAX_FLATTEN_DEPTH) return '';
  if (Array.isArray(value)) return value.map((item) => flatten(item, depth + 1)).join(' ');
  if (isObject(value)) {
    return Object.entries(value)
      .map(([key, item]) => `${key} ${flatten(item, depth + 1)}`)
      .join(' ');
  }
  return '';
}

export function flattenErrorPayload(value: unknown): string {
  return flatten(value, 0);
}

export function parseJsonOrNull(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

export function extractErrorMessage(payload: unknown): string {
  if (!isObject(payload)) return flattenErrorPayload(payload);
  const inner = payload.error;
  if (isObject(inner)) {
    for (const key of ['message', 'detail', 'code', 'type']) {
      const text = nonEmptyText(inner[key]);
      if (text !== null) return text;
    }
  }
  for (const key of ['message', 'detail', 'error']) {
    const text = nonEmptyText(payload[key]);
    if (text !== null) return text;
  }
  return flattenErrorPayload(payload);
}

function startText(failure: unknown): string {
  if (failure instanceof ApiError) return extractErrorMessage(failure.payload) || failure.message;
  if (failure instanceof Error) return failure.message;
  return extractErrorMessage(failure);
}

export function unwrapErrorText(failure: unknown): string {
  let text = startText(failure);
  for (let pass = 0; pass < MAX_UNWRAP_PASSES; pass += 1) {
    text = text.trim();
    const marker = text.indexOf(TOOL_FAILED);
    if (marker >= 0) {
      text = text.slice(marker + TOOL_FAILED.length);
      continue;
    }
    const parsed = parseJsonOrNull(text);
    if (parsed === null) break;
    const inner = extractErrorMessage(parsed);
    if (inner === '' || inner === text) break;
    text = inner;
  }
  return text.trim();
}

export function stripHtmlToText(text: string): string {
  return text
    .replace(/<script\b[\s\S]*?<\/script\s*>/gi, ' ')
    .replace(/<style\b[\s\S]*?<\/style\s*>/gi, ' ')
    .replace(/<[^>]*>/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

export function friendlyErrorText(failure: unknown, fallback: string, status?: number): string {
  const text = unwrapErrorText(failure) || fallback;
  const lower = text.toLowerCase();
  if (
    status === 502 ||
    (lower.includes('bad gateway') && lower.includes('502')) ||
    lower.includes('request failed with status code 502')
  ) {
    return badGatewayText();
  }
  if (
    status === 524 ||
    lower.includes('request failed with status code 524') ||
    (lower.includes('524') && lower.includes('bad_response_status_code'))
  ) {
    return gatewayTimeoutText();
  }
  if (lower.includes('<html') || lower.includes('<!doctype')) {
    return stripHtmlToText(text) || fallback;
  }
  return text;
}

// The error kinds the native core answers with (its error text starts with
// the kind), each shown as a short text of its own; the detail after the
// kind is already in the event log.
const KIND_TEXTS: ReadonlyArray<{ pattern: RegExp; key: string }> = [
  { pattern: /^network_error(:|$)/, key: 'errorNetwork' },
  { pattern: /^(tool_timeout|timeout)(:|$)/, key: 'errorTimeout' },
  { pattern: /^invalid_url(:|$)/, key: 'errorInvalidUrl' },
  { pattern: /^io_error(:|$)/, key: 'errorIo' },
  { pattern: /^config_error(:|$)/, key: 'errorConfig' },
  { pattern: /^bundled_tool_missing(:|$)/, key: 'errorToolMissing' },
];
const MAX_DETAIL_CHARS = 120;

function kindText(text: string): string | null {
  const rule = KIND_TEXTS.find(({ pattern }) => pattern.test(text));
  if (!rule) return null;
  return i18next.t(rule.key, { tool: text.slice(text.indexOf(':') + 1).trim() });
}

function withoutUrls(text: string): string {
  return text.replace(/\b[a-z][a-z0-9+.-]*:\/\/\S+/gi, '').replace(/\s+/g, ' ');
}

// A tool's own output is never the message: of what it wrote, its error
// line (else its first line) without the tool's banner, addresses and
// advice to report or upgrade, cut short.
export function toolOutputDetail(output: string): string {
  const lines = output.split(/\r?\n/).map((line) => line.trim()).filter(Boolean);
  const line = lines.find((entry) => /^error:/i.test(entry)) ?? lines[0] ?? '';
  const cleaned = withoutUrls(line.replace(/^error:\s*/i, '').replace(/;?\s*please report this issue[\s\S]*$/i, ''))
    .replace(/[\s:;,(]+$/, '')
    .trim();
  return cleaned.length > MAX_DETAIL_CHARS ? `${cleaned.slice(0, MAX_DETAIL_CHARS)}…` : cleaned;
}

// The text after "tool_failed:" is the gateway's answer when it is JSON (its
// message is for the user) and a tool's output otherwise.
function toolFailureText(failure: unknown, fallback: string, status: number | undefined): string | null {
  const text = startText(failure).trim();
  if (!text.startsWith(TOOL_FAILED)) return null;
  const rest = text.slice(TOOL_FAILED.length).trim();
  if (rest.startsWith(TOOL_FAILED) || parseJsonOrNull(rest) !== null) {
    return withoutUrls(friendlyErrorText(rest, fallback, status)).trim() || fallback;
  }
  const detail = toolOutputDetail(rest);
  return detail ? i18next.t('errorDetail', { message: fallback, detail }) : fallback;
}

// The browser engine's own words for a request that got no answer ("Load
// failed", "Failed to fetch"): the caller's fallback says better what failed.
export function isFetchFailure(failure: unknown): boolean {
  return failure instanceof TypeError && /^(load failed|failed to fetch|networkerror when attempting to fetch resource\.?)$/i.test(failure.message.trim());
}

// The one line a screen shows for a failure, in the UI's language for the
// core's error kinds.
export function toUserMessage(failure: unknown, fallback: string = defaultFallback()): string {
  if (isFetchFailure(failure)) return fallback;
  const status = failure instanceof ApiError ? failure.status : undefined;
  const text = startText(failure).trim();
  return kindText(text) ?? toolFailureText(failure, fallback, status) ?? friendlyErrorText(failure, fallback, status);
}

export async function apiErrorFromResponse(
  response: Response,
  fallback: string = defaultFallback(),
): Promise<ApiError> {
  // A body that cannot be read counts as empty.
  const text = await response.text().catch(() => '');
  let payload: unknown = undefined;
  if (text !== '') {
    const parsed = parseJsonOrNull(text);
    payload = parsed ? parsed : text;
  }
  const message = friendlyErrorText(payload === undefined ? text : payload, fallback, response.status);
  return new ApiError(message, response.status, payload);
}

export async function ensureOk(response: Response, fallback?: string): Promise<void> {
  if (response.status >= 200 && response.status <= 299) return;
  throw await apiErrorFromResponse(response, fallback ?? defaultFallback());
}
