import { readStored, removeStored, writeStored } from '../shared/storage';
import { MODEL_KINDS, type ModelOverrides } from '../shared/workflow_snapshot';

export const MODEL_OVERRIDES_KEY = 'tessellarium_model_overrides';

export function normalizeModelOverrides(value: unknown): ModelOverrides {
  const result: ModelOverrides = {};
  if (!value || typeof value !== 'object') return result;
  const source = value as Record<string, unknown>;
  for (const kind of MODEL_KINDS) {
    const raw = source[kind];
    if (raw === null || raw === undefined) continue;
    const id = String(raw).trim();
    if (id) result[kind] = id;
  }
  return result;
}

export function loadModelOverrides(): ModelOverrides {
  const text = readStored(MODEL_OVERRIDES_KEY);
  if (!text) return {};
  try {
    return normalizeModelOverrides(JSON.parse(text));
  } catch {
    return {};
  }
}

export function saveModelOverrides(value: unknown): ModelOverrides {
  const normalized = normalizeModelOverrides(value);
  if (Object.keys(normalized).length === 0) removeStored(MODEL_OVERRIDES_KEY);
  else writeStored(MODEL_OVERRIDES_KEY, JSON.stringify(normalized));
  return normalized;
}
