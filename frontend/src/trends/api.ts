import { invokeLocalOnly } from '../shared/bridge/command_calls';
import { apiFetch, jsonRequestHeaders, requestHeaders } from '../shared/bridge/request_helpers';
import { ensureOk } from '../shared/errors/user_message';
import type { PrivateTrends, PublicTrends } from './trend_caches';

// The two trend loads: the native command inside the shell, the web backend
// outside it.

// `rsshubBaseUrl`: the user's own instance, or the empty text for the
// server's setting.
export async function fetchPublicTrends(rsshubBaseUrl: string, fallback: string): Promise<PublicTrends> {
  const local = await invokeLocalOnly('get_trends', { category: null, rsshubBaseUrl: rsshubBaseUrl || null });
  if (local !== null) return local;
  const query = rsshubBaseUrl ? `?${new URLSearchParams({ rsshub_base_url: rsshubBaseUrl })}` : '';
  const response = await apiFetch(`/api/tools/trends${query}`, { headers: requestHeaders() });
  await ensureOk(response, fallback);
  return (await response.json()) as PublicTrends;
}

export async function fetchPrivateTrends(cookies: Record<string, string>, fallback: string): Promise<PrivateTrends> {
  const local = await invokeLocalOnly('get_private_trends', { request: { category: null, cookies } });
  if (local !== null) return local;
  const response = await apiFetch('/api/tools/trends/private', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify({ category: null, cookies }),
  });
  await ensureOk(response, fallback);
  return (await response.json()) as PrivateTrends;
}

// The text of an item's article as the source gives it. Inside the shell the
// command's answer decides, also when it reports a failure; the web backend's
// failure is no text.
export async function fetchTrendArticle(url: string): Promise<unknown> {
  const local = await invokeLocalOnly('get_trend_article', { request: { url } });
  if (local !== null) return local.content;
  const response = await apiFetch('/api/tools/trends/article', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify({ url }),
  });
  if (!response.ok) return '';
  return ((await response.json()) as { content?: unknown }).content;
}
