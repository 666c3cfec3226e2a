import { invokeLocalOnly } from '../shared/bridge/command_calls';
import { apiFetch } from '../shared/bridge/request_helpers';
import type { ModelCatalogue } from './model_catalogue';

// The catalogue from the native command, else from the web backend; nothing
// when neither answers.
export async function fetchModelCatalogue(): Promise<ModelCatalogue | null> {
  const local = await invokeLocalOnly('get_model_options');
  if (local) return local;
  const response = await apiFetch('/api/model-options');
  if (!response.ok) return null;
  return (await response.json()) as ModelCatalogue;
}
